#pragma once

namespace crypto {

// Initialises libsodium once per process (thread-safe); raises
// core::RuntimeError when it cannot.
void EnsureSodium();

} // namespace crypto
