#pragma once

// A simulated USB device as the bus sees it: the descriptors it answers and
// the transfers it takes. A transfer is completed exactly once, at once or
// later and from any thread; the bus completes what is still open when the
// device is removed, and a later completion is then ignored.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/usb/urb.h"

#pragma GCC visibility push(default)

namespace usb {

class Port;

struct SetupPacket {
    uint8_t bmRequestType;
    uint8_t bRequest;
    uint16_t wValue;
    uint16_t wIndex;
    uint16_t wLength;
};

class Transfer {
public:
    // Isochronous transfers do not come as transfers: the bus asks the
    // device for each frame's packet (Device::IsochronousPacket).
    enum class Kind { Control, Bulk, Interrupt };

    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    Kind kind() const { return kind_; }
    // The endpoint's address (0 for the default control pipe).
    uint8_t Endpoint() const { return endpoint_; }
    bool In() const { return in_; }
    const SetupPacket &Setup() const { return setup_; }
    // IN: where the device's bytes go; OUT: the host's bytes.
    std::span<uint8_t> data() const { return data_; }

    // The bytes moved (at most the data's size). FALSE when the transfer had
    // already ended (completed before, or ended by a removal).
    bool Complete(USBD_STATUS status, size_t length);

private:
    friend class Port;
    Transfer() = default;

    Kind kind_ = Kind::Control;
    uint8_t endpoint_ = 0;
    bool in_ = false;
    SetupPacket setup_{};
    std::span<uint8_t> data_;
    std::atomic<bool> ended_{false};
    Port *port_ = nullptr;
    PIRP irp_ = nullptr;
    PURB urb_ = nullptr;
    ULONG flags_ = 0;
};

class Device {
public:
    Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    virtual ~Device() = default;

    // The descriptor as the device sends it, possibly malformed; empty: the
    // device stalls the request.
    virtual std::vector<uint8_t> Descriptor(uint8_t type, uint8_t index) = 0;
    // A transfer on the default pipe (vendor requests) or on an endpoint.
    virtual void OnTransfer(std::shared_ptr<Transfer> transfer) = 0;
    // The configuration the host selected (0: none).
    virtual void Configured(uint8_t) {}
    // The setting the host selected for an interface.
    virtual void InterfaceSelected(uint8_t /*interface*/, uint8_t /*alternate*/) {}
    // The packet of an isochronous IN endpoint for one bus frame: its bytes
    // into the buffer (one maximum packet), their number back, with the
    // packet's status. Asked for every frame of a streaming endpoint, also
    // when no transfer is posted for the frame (its packet is then lost),
    // so that the device's stream moves on with the bus's frames.
    virtual size_t IsochronousPacket(uint8_t /*endpoint*/, uint32_t /*frame*/, std::span<uint8_t> /*buffer*/,
                                     USBD_STATUS &status)
    {
        status = USBD_STATUS_SUCCESS;
        return 0;
    }
    // The packet just asked for went nowhere: no transfer covered its frame.
    virtual void PacketLost(uint8_t /*endpoint*/, uint32_t /*frame*/) {}
};

} // namespace usb

#pragma GCC visibility pop
