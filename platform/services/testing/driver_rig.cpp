/*
 * Loads a driver into the test's machine, plugs a USB device in below it and takes both down in a
 * fixed order. Load sets the driver that Add needs, and Add sets the device objects that the
 * removal works on.
 */
#include "platform/services/testing/driver_rig.h"

#include <gtest/gtest.h>

namespace services::testing {

DriverRig::~DriverRig() { EndRig(); }

void DriverRig::Load(const std::string &service, PDRIVER_INITIALIZE entry)
{
    NTSTATUS status;
    driver_ = machine().LoadDriver(service, entry, status);
    EXPECT_EQ(status, STATUS_SUCCESS) << service;
}

void DriverRig::Load(const std::string &service, const std::filesystem::path &library)
{
    NTSTATUS status;
    driver_ = machine().LoadDriver(service, library, status);
    EXPECT_NE(driver_, nullptr) << service << " " << std::hex << status;
}

NTSTATUS DriverRig::Add(std::unique_ptr<usb::Device> device, usb::PortOptions port)
{
    pdo_ = bus_->PlugIn(std::move(device), port);
    const NTSTATUS status = machine().Pnp().AddDevice(driver_, pdo_);
    // Null when the driver attached nothing, in which case RemoveDevice sends no request.
    fdo_ = pdo_->AttachedDevice;
    return status;
}

NTSTATUS DriverRig::Pnp(kernel::PnpRequest request)
{
    // Marked before sending, so the end does not repeat a removal that failed.
    if (request == kernel::PnpRequest::Remove)
        removed_ = true;
    return machine().Pnp().SendRequest(pdo_, request);
}

void DriverRig::RemoveDevice()
{
    if (fdo_ != nullptr && !removed_)
        Pnp(kernel::PnpRequest::Remove);
    removed_ = true;
}

void DriverRig::EndRig()
{
    if (!machine_)
        return;
    RemoveDevice();
    if (driver_ != nullptr)
        machine().UnloadDriver(driver_);
    driver_ = nullptr;
    bus_.reset();
    EndMachine();
}

} // namespace services::testing
