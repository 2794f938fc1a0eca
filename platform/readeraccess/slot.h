#pragma once

// What a backend gives the handle table: one slot per opened handle, on
// either chip of the port.

#include "platform/readeraccess/sim/bytes.h"

#include <memory>

namespace qrt {

enum class Role { Card, Sam };

class Slot {
public:
    Slot() = default;
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;
    virtual ~Slot() = default;

    // Powers the chip, or resets it when already powered; gives its ATR.
    virtual int32_t Start(Bytes &atr) = 0;
    virtual void end() = 0;
    // Raw command APDU in; response data and status word out.
    virtual int32_t Transmit(ByteView command, Bytes &response) = 0;
    // One of QR_CARD_*.
    virtual int32_t CardStatus(uint8_t &status) = 0;
};

class Backend {
public:
    Backend() = default;
    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;
    virtual ~Backend() = default;

    // The slots borrow the backend, which outlives them.
    virtual std::unique_ptr<Slot> Open(Role role, int32_t &error) = 0;
};

} // namespace qrt
