#pragma once

// The simulated card reader as a USB device: the profile's identity card
// and security module behind one interface with a bulk IN endpoint (0x81,
// the answers), a bulk OUT endpoint (0x02, unused by the reader's protocol)
// and an interrupt IN endpoint (0x83, which never has anything to say).
// Command frames arrive as vendor control writes; each one's answer waits
// for the next read of the bulk IN endpoint.

#include <array>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/readeraccess/sim/card_profile.h"
#include "platform/readeraccess/sim/chip.h"
#include "platform/usb/device.h"

namespace qrt {

class UsbReaderDevice final : public usb::Device {
public:
    static constexpr uint16_t VendorId = 0x2F1E;
    static constexpr uint16_t ProductId = 0x0018;
    static constexpr uint8_t AnswerEndpoint = 0x81;

    explicit UsbReaderDevice(sim::Profile profile);

    std::vector<uint8_t> Descriptor(uint8_t type, uint8_t index) override;
    void OnTransfer(std::shared_ptr<usb::Transfer> transfer) override;

private:
    struct Chip {
        std::unique_ptr<sim::Chip> chip;
        bool powered = false;
    };

    Bytes Respond(ByteView commandFrame);
    void Serve();

    std::mutex mutex_;
    std::array<Chip, 2> chips_;
    std::deque<Bytes> answers_;
    std::deque<std::shared_ptr<usb::Transfer>> reads_;
};

} // namespace qrt
