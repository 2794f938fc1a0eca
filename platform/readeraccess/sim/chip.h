#pragma once

// A simulated chip: the identity card or the security module. The same
// objects serve the in-process reader and the virtual PC/SC card program.

#include "platform/readeraccess/sim/bytes.h"

namespace qrt::sim {

class Chip {
public:
    Chip() = default;
    Chip(const Chip &) = delete;
    Chip &operator=(const Chip &) = delete;
    virtual ~Chip() = default;

    virtual const Bytes &Atr() const = 0;
    // Power on or reset: the chip forgets selections and pending answers.
    virtual void Reset() = 0;
    // One command APDU in, response data and status word out.
    virtual Bytes Transmit(ByteView command) = 0;
};

} // namespace qrt::sim
