/*
 * Checks the two functions against published values and against each other's key arguments. Hex
 * and block turn bytes and 64-bit numbers into forms that can be compared and read in a failure
 * message.
 */
#include "idcard/client/card_crypto.h"

#include <gtest/gtest.h>
#include <string>

namespace krd45 {
namespace {

std::string Hex(std::span<const uint8_t> bytes)
{
    std::string out;
    // Two hex digits and the closing zero that snprintf writes.
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Puts the highest byte first, as DES vectors are printed: 0x0123456789ABCDEF gives 0x01 at index
// 0 (shift 56) and 0xEF at index 7 (shift 0).
Block block(uint64_t v)
{
    Block b;
    for (int i = 0; i < 8; ++i)
        b[std::size_t(i)] = uint8_t(v >> (56 - 8 * i));
    return b;
}

struct Md5Case {
    const char *message;
    const char *digest;
};

// The test suite of RFC 1321.
const Md5Case Md5Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, MatchesRfc1321Suite)
{
    for (const Md5Case &c : Md5Cases) {
        // The string gives the length, so the empty message is hashed as zero bytes.
        const std::string m = c.message;
        EXPECT_EQ(Hex(Md5({reinterpret_cast<const uint8_t *>(m.data()), m.size()})), c.digest) << m;
    }
}

// With both halves equal, two-key triple DES is single DES, so the published
// single-DES vectors check the cipher and the key order.
TEST(TripleDes, EqualHalvesGiveThePublishedDesVectors)
{
    // Decrypting with the same key undoes the first encryption, which leaves one plain DES
    // encryption.
    EXPECT_EQ(TripleDesEncrypt(block(0x0123456789ABCDEF), block(0x133457799BBCDFF1), block(0x133457799BBCDFF1)),
              block(0x85E813540F0AB405));
    EXPECT_EQ(TripleDesEncrypt(block(0x4E6F772069732074), block(0x0123456789ABCDEF), block(0x0123456789ABCDEF)),
              block(0x3FA40E8A984D4815));
}

TEST(TripleDes, TheSecondHalfMatters)
{
    const Block p = block(0x0123456789ABCDEF);
    const Block k1 = block(0x0123456789ABCDEF), k2 = block(0xFEDCBA9876543210);
    // The first check fails if k2 is ignored, the second if the halves are swapped or treated
    // alike.
    EXPECT_NE(TripleDesEncrypt(p, k1, k2), TripleDesEncrypt(p, k1, k1));
    EXPECT_NE(TripleDesEncrypt(p, k1, k2), TripleDesEncrypt(p, k2, k1));
}

} // namespace
} // namespace krd45
