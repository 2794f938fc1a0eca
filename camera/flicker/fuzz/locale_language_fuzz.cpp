// Any text as a locale name, and as an override: a language or none, never
// a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/flicker/locale_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<LANGID> language = rvflicker::LanguageOfLocale(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (language && *language == 0)
        __builtin_trap();
    const std::optional<LANGID> named = rvflicker::LanguageOverride(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (named && *named == 0)
        __builtin_trap();
    return 0;
}
