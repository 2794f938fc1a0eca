#pragma once

// The user's default language as the platform's 16-bit identifier: the
// primary language in bits 0 to 9, the sub-language in bits 10 to 15. It is
// a setting of this process, so that tests run each language's branch on
// one machine; it starts as English (United States).

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

using LANGID = WORD;

namespace win32 {

constexpr LANGID LANG_ENGLISH_US = 0x0409;

constexpr WORD PRIMARYLANGID(LANGID language) { return language & 0x3FF; }
constexpr WORD SUBLANGID(LANGID language) { return language >> 10; }

LANGID GetUserDefaultLangID();
void SetUserDefaultLangID(LANGID language);

} // namespace win32

#pragma GCC visibility pop
