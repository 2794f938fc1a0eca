/*
 * Builds typed values as little-endian bytes, reads them back, and converts text between UTF-8 and
 * UTF-16. The string builders and readers go through one pair of helpers, so byte order and
 * terminator are settled in one place. Builders accept what they are given and do not compare the
 * size with MaxValueData; readers check type and byte count and return nothing on a mismatch. The
 * text conversions have no error result and put U+FFFD where they cannot decode.
 */
#include "platform/registry/value.h"

namespace registry {

namespace {

// Writes the low byte of each unit first, then a two-byte terminator: u"7" becomes 37 00 00 00.
// Appending lets MultiString chain several texts in one buffer.
void AppendUtf16(std::vector<uint8_t> &out, std::u16string_view text)
{
    for (const char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

std::u16string UnitsOf(const std::vector<uint8_t> &data)
{
    std::u16string units;
    units.reserve(data.size() / 2);
    // Testing i + 1 keeps the pair within the data and also holds for empty data, where size() - 1
    // would wrap around.
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return units;
}

} // namespace

// The type is stored unchecked, which lets the same code make RegSz and RegExpandSz. A null inside
// the text is stored, but AsString stops there.
Value Value::String(std::u16string_view text, uint32_t type)
{
    Value v{type, {}};
    AppendUtf16(v.data, text);
    return v;
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
Value Value::Dword(uint32_t number)
{
    return Value{RegDword,
                 {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
                  static_cast<uint8_t>(number >> 24)}};
}

Value Value::Binary(std::span<const uint8_t> bytes) { return Value{RegBinary, {bytes.begin(), bytes.end()}}; }

// Each text carries its own terminator and one more closes the list, so {"a", "bc"} takes 4 + 6 +
// 2 = 12 bytes. An empty text among them would read back as the end of the list.
Value Value::MultiString(const std::vector<std::u16string> &texts)
{
    Value v{RegMultiSz, {}};
    for (const auto &t : texts)
        AppendUtf16(v.data, t);
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

// Empty data passes the checks and gives an empty string, not nothing.
std::optional<std::u16string> Value::AsString() const
{
    if ((type != RegSz && type != RegExpandSz) || data.size() % 2 != 0)
        return std::nullopt;
    std::u16string units = UnitsOf(data);
    if (const size_t end = units.find(u'\0'); end != std::u16string::npos)
        units.resize(end);
    return units;
}

std::optional<uint32_t> Value::AsDword() const
{
    if (type != RegDword || data.size() != 4)
        return std::nullopt;
    // The top byte is widened before the shift because it would otherwise be a signed int, which
    // 0x80 << 24 does not fit. The lower three bytes stay within 24 bits.
    return static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24);
}

std::optional<std::vector<std::u16string>> Value::AsMultiString() const
{
    if (type != RegMultiSz || data.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::u16string> texts;
    std::u16string current;
    for (const char16_t c : UnitsOf(data)) {
        if (c != u'\0') {
            current.push_back(c);
            continue;
        }
        // An empty string ends the list.
        if (current.empty())
            break;
        texts.push_back(std::move(current));
        // A moved-from string has an unspecified content, so it is cleared before the next text is
        // gathered.
        current.clear();
    }
    // Data that stops without a terminator still yields its last text.
    if (!current.empty())
        texts.push_back(std::move(current));
    return texts;
}

std::u16string ToUtf16(std::string_view utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The result when no branch below matches: a byte that starts no sequence, or one whose
        // sequence would run past the end, gives one U+FFFD and reading resumes at the next byte.
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = (b & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            n = 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            cp = (b & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            n = 3;
        } else if ((b & 0xF8) == 0xF0 && i + 3 < utf8.size()) {
            cp = (b & 0x07) << 18 | (utf8[i + 1] & 0x3F) << 12 | (utf8[i + 2] & 0x3F) << 6 | (utf8[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Splits the 20 bits above 0x10000 into two halves of ten: U+1F600 leaves 0xF600,
            // which gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | cp >> 10));
            out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            // Four-byte forms can reach 0x1FFFFF; what lies above 0x10FFFF has no UTF-16 form and
            // is replaced.
            out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t cp = utf16[i];
        // A high surrogate counts only with a low one right behind it, and the pair is consumed
        // together: D83D DE00 gives 0x10000 + 0xF600 = U+1F600. A surrogate left alone becomes
        // U+FFFD, so such text does not survive a round trip.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10 | (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace registry
