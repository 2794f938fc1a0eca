#pragma once

// One reader slot of the virtual PC/SC driver, which listens for the card on
// its TCP port. Every message either way is a 2-byte big-endian length and
// its bytes; a 1-byte message from the driver is a control code (power off,
// power on, reset, ATR request), any longer one a command APDU. Only the ATR
// request and commands are answered.

#include "platform/readeraccess/sim/chip.h"

#include <optional>
#include <string>

namespace vcard {

class VpcdLink {
public:
    // Retries until the driver listens or the wait runs out.
    static std::optional<VpcdLink> Connect(const std::string &host, uint16_t port, int waitMs);

    VpcdLink(VpcdLink &&other) noexcept;
    VpcdLink &operator=(VpcdLink &&) = delete;
    VpcdLink(const VpcdLink &) = delete;
    ~VpcdLink();

    int Fd() const { return fd_; }

    // Reads one message and answers it from the chip; false when the driver
    // closed the link or sent something malformed.
    bool ServeOne(qrt::sim::Chip &chip);

private:
    explicit VpcdLink(int fd) : fd_(fd) {}

    bool ReadExact(uint8_t *buffer, size_t length);
    bool Send(qrt::ByteView bytes);

    int fd_;
};

} // namespace vcard
