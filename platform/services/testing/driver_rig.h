#pragma once

// What every driver's tests share: the machine, a USB bus, the driver loaded
// as its service (from its entry or its library), a device plugged with the
// driver added above it, and the order of the end: the device removed, the
// driver unloaded and the bus freed before the machine goes. A driver's own
// fixture, in its folder, adds what only that driver needs.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/usb/bus.h"

namespace services::testing {

class DriverRig : public kernel::testing::KernelTest {
protected:
    using KernelTest::KernelTest;
    ~DriverRig() override;

    void Load(const std::string &service, PDRIVER_INITIALIZE entry);
    void Load(const std::string &service, const std::filesystem::path &library);
    // Plugs the device and adds the loaded driver above it.
    NTSTATUS Add(std::unique_ptr<usb::Device> device, usb::PortOptions port = {});
    // A removal sent here is the test's: the end sends none.
    NTSTATUS Pnp(kernel::PnpRequest request);
    // Removes the device unless the test did.
    void RemoveDevice();
    // Removes the device, unloads the driver and frees the bus, then ends
    // the machine; for a fixture that stops threads of its own in between,
    // after RemoveDevice.
    void EndRig();

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT pdo_ = nullptr;
    PDEVICE_OBJECT fdo_ = nullptr;
    bool removed_ = false;
};

} // namespace services::testing
