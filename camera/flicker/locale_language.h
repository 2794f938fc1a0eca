#pragma once

// The user's language as the platform's 16-bit identifier, taken from the
// locale the user runs under ("de_CH.UTF-8" is German (Switzerland),
// 0x0807), so that the flicker tool chooses the mains of the user's region.

#include <optional>
#include <string_view>

#include "platform/win32/language.h"

namespace rvflicker {

// The identifier of a locale name, language[_territory][.codeset][@modifier],
// without regard to case; a language without a territory takes its main
// one ("de" is German (Germany)). None for "C", "POSIX", an empty name and a
// language or territory this table does not know.
std::optional<LANGID> LanguageOfLocale(std::string_view locale);

// The identifier an override names: one to four hexadecimal digits, "0x"
// before them or not, not 0 ("0807" is German (Switzerland)); none for any
// other text.
std::optional<LANGID> LanguageOverride(std::string_view text);

// The user's language from the environment: CALVANE_LANGID when it names a
// language (LanguageOverride), else the locale of messages as the C library chooses it
// (LC_ALL, then LC_MESSAGES, then LANG), else English (United States).
LANGID UserLanguage();

} // namespace rvflicker
