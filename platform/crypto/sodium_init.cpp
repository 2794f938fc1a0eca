/*
 * Starts libsodium on the first call and keeps the result, so a failed start raises on later calls
 * too.
 */
#include "platform/crypto/sodium_init.h"

#include "platform/core/runtime_error.h"

#include <sodium.h>

namespace crypto {

void EnsureSodium()
{
    static const int rc = sodium_init();
    if (rc < 0)
        throw core::RuntimeError(core::errors::Unspecified,
                                 QStringLiteral("The cryptography library could not start."));
}

} // namespace crypto
