#pragma once

// A driver for the emulation's own tests: each device runs the function its
// test gives it, and a physical device can be made as a bus would make one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/wdm.h"

namespace kernel::testing {

using Dispatch = std::function<NTSTATUS(PDEVICE_OBJECT, PIRP)>;

class ScriptedDriver {
public:
    // Loads the driver under the service name into the current machine.
    explicit ScriptedDriver(const std::string &service);
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver &) = delete;
    ScriptedDriver &operator=(const ScriptedDriver &) = delete;

    PDRIVER_OBJECT Driver() const { return driver_; }

    // A device running the function, attached on top of below when given.
    PDEVICE_OBJECT AddDevice(Dispatch dispatch, PDEVICE_OBJECT below = nullptr, ULONG flags = 0);
    // A physical device known to the Plug and Play manager.
    PDEVICE_OBJECT AddPhysicalDevice(Dispatch dispatch, const std::string &instancePath);
    // Detaches and deletes a device.
    void RemoveDevice(PDEVICE_OBJECT device);

    // Completes with the status and information.
    static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0);
    // A dispatch that completes every packet with success.
    static NTSTATUS Succeed(PDEVICE_OBJECT device, PIRP irp);
    // Skips its location and passes the packet to the device below.
    static NTSTATUS PassDown(PDEVICE_OBJECT device, PIRP irp);

private:
    PDRIVER_OBJECT driver_ = nullptr;
    std::vector<std::unique_ptr<Dispatch>> dispatches_;
};

} // namespace kernel::testing
