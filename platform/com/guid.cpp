/*
 * Converts identifiers to and from braced text and orders them as map keys; parsing checks the
 * overall shape before reading the fields.
 */
#include "platform/com/guid.h"

#include <cstring>

#include "platform/core/hex_digit.h"
#include "platform/kernel/guid_text.h"

namespace com {

namespace {

// The value of the hex digits text[at, at + digits); nothing when one is not.
std::optional<uint32_t> HexField(std::string_view text, size_t at, size_t digits)
{
    // At most 8 digits fit; the caller keeps the range inside text, as the index is unchecked.
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int d = core::HexDigit(text[at + i]);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
}

} // namespace

std::string FormatGuid(const GUID &guid) { return kernel::GuidText(guid); }

std::optional<GUID> ParseGuid(std::string_view text)
{
    // {8-4-4-4-12}: 38 characters with the dashes at fixed places.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID guid{};
    const auto d1 = HexField(text, 1, 8);
    const auto d2 = HexField(text, 10, 4);
    const auto d3 = HexField(text, 15, 4);
    if (!d1 || !d2 || !d3)
        return std::nullopt;
    guid.Data1 = *d1;
    guid.Data2 = static_cast<uint16_t>(*d2);
    guid.Data3 = static_cast<uint16_t>(*d3);
    // The pairs skip the dash at 24: in "B25A-899383C6655C}", which starts at 20, they give B2,
    // 5A, 89 and so on to 5C at 35.
    static constexpr size_t ByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        const auto b = HexField(text, ByteAt[i], 2);
        if (!b)
            return std::nullopt;
        guid.Data4[i] = static_cast<uint8_t>(*b);
    }
    return guid;
}

// Orders by bytes, not by number: on a little-endian machine a Data1 of 256 sorts before 1, which
// is enough for a map.
bool GuidLess::operator()(const GUID &a, const GUID &b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

} // namespace com
