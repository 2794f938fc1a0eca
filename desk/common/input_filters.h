#pragma once

#include "platform/core/value.h"

#include <QString>

namespace desk {

// Key-press filter modes of FilterKeyAscii.
enum KeyFilterMode : int {
    DigitsOnly = 1,  // "0" to "9"
    LettersOnly = 2, // "A" to "Z", "a" to "z"
};

// Swallows the key (sets keyAscii to 0) unless mode allows it. Backspace (8)
// passes in both modes; every other control key, and any key under a mode
// that is neither of the above, is swallowed.
void FilterKeyAscii(int mode, int &keyAscii);

// True when text, trimmed, is not empty and contains search (exact,
// case-sensitive) anywhere in the untrimmed text. A Null text gives false;
// an empty search matches every non-blank text. Callers pass "'" to refuse
// names holding an apostrophe.
bool ContainsText(const core::Value &text, const QString &search);

} // namespace desk
