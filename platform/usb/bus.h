#pragma once

// The USB bus: one physical device object per plugged simulated device,
// answering the URBs function drivers send (descriptors, configuration
// selection filling the pipe information, bulk and interrupt transfers with
// short transfers, vendor requests on the default pipe) and the Plug and Play
// and power requests that reach the bottom of the stack (capabilities, wait
// and wake, power sequence counts).
//
// A port's completions go at once (inside the driver's IoCallDriver),
// deferred (from the machine's scheduler) or held until the test releases
// them. Faults can be set per port: a status with a length, a stall (the
// endpoint stays halted until a reset of its pipe), failed
// isochronous packets, or no completion until the device is removed.
// Unplugging marks the device gone: new transfers fail and the port reports
// itself disconnected; what is in flight ends with the removal (surprise
// removal or removal reaching the port), and the port's device object goes
// with the removal request. Requests in flight can be cancelled.
//
// Isochronous IN runs on the machine's clock: the bus frame is the clock's
// millisecond, each transfer carries one packet a frame from its start
// frame on (as soon as possible: right after the pipe's last scheduled
// frame, or the next frame when the pipe fell behind or was idle) and
// completes once its last frame has passed. From its first transfer until an
// abort, a reset or a new setting, a pipe streams: each frame the clock
// passes asks the device for its packet, and a frame that no transfer
// covers loses its packet (counted). A short packet has status
// USBD_STATUS_ISO_SHORT_PACKET (9), a failed one a negative status; a
// transfer whose packets all failed fails. Selecting an interface setting
// checks the isochronous endpoints' packet sizes against the port's budget
// of bytes a frame.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/device_states.h"
#include "platform/kernel/objects.h"
#include "platform/usb/device.h"

#pragma GCC visibility push(default)

namespace usb {

enum class Completion { AtOnce, Deferred, Held };

struct PortOptions {
    Completion completion = Completion::AtOnce;
    // Capabilities the port reports: the device state for each system
    // state, and the states it can wake from (PowerSystemUnspecified and
    // PowerDeviceUnspecified: no wake).
    DEVICE_POWER_STATE deviceState[PowerSystemMaximum] = {PowerDeviceUnspecified, PowerDeviceD0, PowerDeviceD3,
                                                          PowerDeviceD3,          PowerDeviceD3, PowerDeviceD3,
                                                          PowerDeviceD3};
    SYSTEM_POWER_STATE systemWake = PowerSystemUnspecified;
    DEVICE_POWER_STATE deviceWake = PowerDeviceUnspecified;
    // Answers to requests that reach the port.
    NTSTATUS setPowerStatus = STATUS_SUCCESS;
    NTSTATUS queryPowerStatus = STATUS_SUCCESS;
    NTSTATUS usageNotificationStatus = STATUS_SUCCESS;
    NTSTATUS powerSequenceStatus = STATUS_SUCCESS;
    // Bytes a frame the isochronous endpoints of the selected settings may
    // take together.
    size_t isochronousBudget = 1023;
    // The name the device's installation gives it: written as the
    // FriendlyName value of its instance key, where capture clients list
    // it from (none: not written).
    std::string friendlyName;
};

struct IsochronousStatistics {
    size_t packets = 0;      // delivered in transfers
    size_t shortPackets = 0; // of those, shorter than the endpoint's packet
    size_t failedPackets = 0;
    size_t lostFrames = 0; // streaming frames no transfer covered
    size_t bytes = 0;
};

struct Fault {
    enum class Action {
        Fail,  // complete with the status, NT status and length below
        Stall, // the endpoint halts: its transfers stall until a pipe reset
        Hold,  // no completion until the device is removed
        // An isochronous transfer whose packets named by the mask (bit i:
        // packet i) fail with the USB status below; the others go through.
        FailPackets,
    };
    Action action = Action::Fail;
    USBD_STATUS usbdStatus = USBD_STATUS_DEV_NOT_RESPONDING;
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    size_t length = 0;
    // Which URBs: a function (none: any) and an endpoint address (none: any;
    // 0 is the default pipe), the nth match from now (1 = the next).
    std::optional<USHORT> function;
    std::optional<uint8_t> endpoint;
    int nth = 1;
    uint64_t packets = ~uint64_t{0};
};

class Bus {
public:
    // Loads the bus driver into the current machine.
    Bus();
    // Removes what is still plugged and unloads the driver.
    ~Bus();
    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;

    // A physical device for the simulated device, registered with the Plug
    // and Play manager as USB\VID_xxxx&PID_xxxx\<n> (from the device
    // descriptor, or VID_0000&PID_0000 when that is malformed).
    PDEVICE_OBJECT PlugIn(std::unique_ptr<Device> device, PortOptions options = {});
    // The device leaves: new transfers fail. A port nothing holds (no driver
    // above it, no transfer in it) goes at once with its device object,
    // which must not be used again; another goes with its removal.
    void PullOut(PDEVICE_OBJECT physicalDevice);

    void SetCompletion(PDEVICE_OBJECT physicalDevice, Completion completion);
    void InjectFault(PDEVICE_OBJECT physicalDevice, Fault fault);
    // Completions held (Completion::Held); releases the oldest n.
    size_t HeldTransfers(PDEVICE_OBJECT physicalDevice) const;
    size_t Release(PDEVICE_OBJECT physicalDevice, size_t n = SIZE_MAX);
    // Transfers given to the device or held by a fault, not yet ended.
    size_t InFlight(PDEVICE_OBJECT physicalDevice) const;
    // URBs the port has answered or taken, by function.
    size_t Urbs(PDEVICE_OBJECT physicalDevice, USHORT function) const;
    // The last device power state set at the port.
    DEVICE_POWER_STATE PowerState(PDEVICE_OBJECT physicalDevice) const;
    // The port stops carrying transfers (they fail) until it is reset.
    void DisablePort(PDEVICE_OBJECT physicalDevice);
    size_t PortResets(PDEVICE_OBJECT physicalDevice) const;
    IsochronousStatistics isochronousStatistics(PDEVICE_OBJECT physicalDevice) const;
    // The setting selected for an interface.
    uint8_t AlternateSetting(PDEVICE_OBJECT physicalDevice, uint8_t interfaceNumber) const;

    Device *device(PDEVICE_OBJECT physicalDevice) const;

private:
    // Held while used: a removal may take the port meanwhile.
    std::shared_ptr<Port> port(PDEVICE_OBJECT physicalDevice) const;

    friend class Port;
    // Takes the port of a device object that goes with its removal; the
    // port goes when the last holder lets it go.
    std::shared_ptr<Port> Retire(PDEVICE_OBJECT physicalDevice);

    // Serves the frames the clock passed, on every port.
    void Tick(LONGLONG now);

    struct Ticker;
    std::shared_ptr<Ticker> ticker_;
    size_t listener_ = 0;
    PDRIVER_OBJECT driver_ = nullptr;
    mutable std::mutex mutex_;
    std::map<PDEVICE_OBJECT, std::shared_ptr<Port>> ports_;
    int next_ = 1;
};

} // namespace usb

#pragma GCC visibility pop
