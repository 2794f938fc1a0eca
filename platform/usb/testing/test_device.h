#pragma once

// A simulated USB device for tests of the bus and of USB drivers: its
// descriptors are bytes the test sets (well-formed by default: one
// interface with a bulk IN, a bulk OUT and an interrupt IN endpoint), IN
// transfers take queued answers or wait for one, and control writes are
// recorded.

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/usb/device.h"

namespace usb::testing {

// A configuration descriptor with one interface (number 0, setting 0) and
// the given endpoints (address, attributes, maximum packet size).
struct EndpointLayout {
    uint8_t address;
    uint8_t attributes;
    uint16_t maxPacket;
};
std::vector<uint8_t> Configuration(const std::vector<EndpointLayout> &endpoints, uint8_t interfaceNumber = 0,
                                   uint8_t alternateSetting = 0);
// Interface 0 with one alternate setting per entry (0, 1, ...).
std::vector<uint8_t> ConfigurationWithSettings(const std::vector<std::vector<EndpointLayout>> &settings);
std::vector<uint8_t> DeviceDescriptor(uint16_t vendor, uint16_t product);

class TestDevice : public Device {
public:
    TestDevice();

    std::vector<uint8_t> Descriptor(uint8_t type, uint8_t index) override;
    void OnTransfer(std::shared_ptr<Transfer> transfer) override;
    void Configured(uint8_t value) override { configuration_ = value; }
    // Each isochronous packet holds the frame's low byte, isoLength bytes
    // of it (all the room when larger).
    size_t IsochronousPacket(uint8_t endpoint, uint32_t frame, std::span<uint8_t> buffer, USBD_STATUS &status) override;
    std::atomic<size_t> isoLength{SIZE_MAX};
    // The frames asked for, in order.
    std::vector<uint32_t> IsoFrames() const;

    // The next IN transfer gets these bytes (or waits until they come).
    void QueueAnswer(std::vector<uint8_t> bytes);
    // Control and OUT transfers so far: their setup and data.
    struct Written {
        SetupPacket setup;
        uint8_t endpoint;
        std::vector<uint8_t> data;
    };
    std::vector<Written> written() const;
    size_t WaitingIns() const;

    std::vector<uint8_t> device_;
    std::vector<uint8_t> config_;
    uint8_t configuration_ = 0;

private:
    void Serve();

    mutable std::mutex mutex_;
    std::deque<std::vector<uint8_t>> answers_;
    std::deque<std::shared_ptr<Transfer>> ins_;
    std::vector<Written> written_;
    std::vector<uint32_t> isoFrames_;
};

} // namespace usb::testing
