#pragma once

// Byte strings and their hexadecimal text form, shared by the simulated chips,
// their profiles and the reader backends.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrt {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Hex digits, optionally separated by spaces or colons ("3B 88", "3b88").
// Nothing on an odd digit count or any other character.
std::optional<Bytes> ParseHex(std::string_view text);

// Upper-case digits without separators.
std::string ToHex(ByteView bytes);

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace qrt
