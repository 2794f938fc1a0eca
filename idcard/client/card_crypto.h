#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace krd45 {

using Block = std::array<uint8_t, 8>;
using Digest = std::array<uint8_t, 16>;

// Two-key triple DES of one block in ECB mode: encrypt with k1, decrypt with
// k2, encrypt with k1.
Block TripleDesEncrypt(const Block &block, const Block &k1, const Block &k2);

Digest Md5(std::span<const uint8_t> bytes);

} // namespace krd45
