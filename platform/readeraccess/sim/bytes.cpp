/*
 * Converts between bytes and their hexadecimal text.
 */
#include "platform/readeraccess/sim/bytes.h"

#include "platform/core/hex_digit.h"

namespace qrt {

std::optional<Bytes> ParseHex(std::string_view text)
{
    Bytes out;
    // Holds the first digit of a pair, or -1 between pairs: "3B" stores 3, then pushes 0x3B.
    // Separators leave it alone, so "3 B" reads the same.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '\t')
            continue;
        const int digit = core::HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // A digit is left without its partner.
    if (high >= 0)
        return std::nullopt;
    return out;
}

std::string ToHex(ByteView bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

} // namespace qrt
