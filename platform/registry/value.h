#pragma once

// Typed registry values as the store keeps them: the type number and the raw
// bytes, strings in UTF-16LE with their terminators, as the platform writes
// them. Readers check the bytes before they trust them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

// The platform's value type numbers.
constexpr uint32_t RegNone = 0;
constexpr uint32_t RegSz = 1;
constexpr uint32_t RegExpandSz = 2;
constexpr uint32_t RegBinary = 3;
constexpr uint32_t RegDword = 4;
constexpr uint32_t RegMultiSz = 7;

// The platform's limit for one value's data.
constexpr size_t MaxValueData = 1024 * 1024;

struct Value {
    uint32_t type = RegNone;
    std::vector<uint8_t> data;

    static Value String(std::u16string_view text, uint32_t type = RegSz);
    static Value Dword(uint32_t number);
    static Value Binary(std::span<const uint8_t> bytes);
    static Value MultiString(const std::vector<std::u16string> &texts);

    // Nothing for another type or an odd byte count; the text ends at the
    // first terminator or at the end of the data.
    std::optional<std::u16string> AsString() const;
    // Nothing unless the type is RegDword and the data has exactly 4 bytes.
    std::optional<uint32_t> AsDword() const;
    // Nothing for another type or an odd byte count.
    std::optional<std::vector<std::u16string>> AsMultiString() const;

    bool operator==(const Value &) const = default;
};

// Plain text conversions for names and paths, which the store keeps in UTF-8.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

} // namespace registry
