/*
 * Wraps two OpenSSL operations, triple DES of one block and an MD5 digest, as functions that take
 * and return fixed-size arrays. They keep no state between calls, and an OpenSSL failure becomes a
 * runtime_error, so a returned value is complete.
 */
#include "idcard/client/card_crypto.h"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace krd45 {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

Block TripleDesEncrypt(const Block &block, const Block &k1, const Block &k2)
{
    // OpenSSL takes both halves as one key: k1 in bytes 0 to 7, k2 in bytes 8 to 15.
    std::array<uint8_t, 16> key;
    std::copy(k1.begin(), k1.end(), key.begin());
    std::copy(k2.begin(), k2.end(), key.begin() + 8);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    // With padding off, 8 bytes in give exactly 8 out from the update, so no final call follows.
    Block out{};
    int written = 0;
    // The default provider always has DES-EDE; a failure here is a broken install.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &written, block.data(), int(block.size())) != 1 ||
        written != int(out.size()))
        throw std::runtime_error("triple DES is not available");
    return out;
}

Digest Md5(std::span<const uint8_t> bytes)
{
    Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_md5(), nullptr) != 1 || length != out.size())
        throw std::runtime_error("MD5 is not available");
    return out;
}

} // namespace krd45
