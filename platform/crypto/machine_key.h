#pragma once

#include <sodium.h>

namespace crypto {

// The machine's secretbox key, wiped from memory when the object goes.
// Loading makes the key file on first use (see data_protection.h) and raises
// core::RuntimeError when it cannot be made or read, or is refused.
class MachineKey {
public:
    MachineKey();
    ~MachineKey();
    MachineKey(const MachineKey &) = delete;
    MachineKey &operator=(const MachineKey &) = delete;

    const unsigned char *Bytes() const { return bytes_; }

private:
    unsigned char bytes_[crypto_secretbox_KEYBYTES];
};

} // namespace crypto
