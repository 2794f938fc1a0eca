#pragma once

// Two-key triple DES of one block (ECB, encrypt-decrypt-encrypt) and MD5,
// from libcrypto's default provider.

#include "platform/readeraccess/sim/bytes.h"

#include <array>
#include <cstdint>

namespace qrt::sim {

using Block = std::array<uint8_t, 8>;

Block TripleDes(const Block &block, const Block &k1, const Block &k2);
std::array<uint8_t, 16> Md5(ByteView bytes);

} // namespace qrt::sim
