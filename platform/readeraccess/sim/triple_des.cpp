#include "platform/readeraccess/sim/triple_des.h"

#include <memory>
#include <openssl/evp.h>

namespace qrt::sim {

Block TripleDes(const Block &block, const Block &k1, const Block &k2)
{
    std::array<uint8_t, 16> key{};
    std::copy(k1.begin(), k1.end(), key.begin());
    std::copy(k2.begin(), k2.end(), key.begin() + 8);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              EVP_CIPHER_CTX_free);
    Block out{};
    int length = 0;
    // The default provider always has two-key triple DES; a failure here is
    // a broken installation, and a zero block then fails every comparison.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr) != 1)
        return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &length, block.data(), static_cast<int>(block.size())) != 1)
        return {};
    return out;
}

std::array<uint8_t, 16> Md5(ByteView bytes)
{
    std::array<uint8_t, 16> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

} // namespace qrt::sim
