#pragma once

// Stored passwords. The system writes only the hashed form; the digit form of
// older databases is still read and checked, never written.

#include "platform/core/value.h"

#include <QString>

namespace desk {

// The digit form: each character's Windows-1252 code in decimal, the third
// one times 3, a code of fewer than three digits with one "0" in front.
QString EncodePassword(const QString &text);

// The inverse of EncodePassword on digit-form values. A group that is not a
// number raises a run-time error (type mismatch).
QString DecodePassword(const QString &code);

// The hashed form of text, with a fresh salt.
QString HashPassword(const QString &text);

// Whether typed is the password the stored value (either form; Null counts
// as empty) was made from. Never fails on a malformed stored value.
bool PasswordMatches(const QString &typed, const core::Value &stored);

// A stored value with any character but a decimal digit is in the hashed form.
bool IsHashedForm(const QString &stored);

} // namespace desk
