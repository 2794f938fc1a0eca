/*
 * Runs functions supplied by a test as a driver's dispatch routines. Entry points the whole major
 * function table at DispatchAny, and AddDevice stores a pointer to the device's function in its
 * extension, where DispatchAny finds it for each packet. Devices must go before the driver
 * unloads, which the destructor sees to.
 */
#include "platform/kernel/testing/scripted_driver.h"

#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"

namespace kernel::testing {

namespace {

NTSTATUS DispatchAny(PDEVICE_OBJECT device, PIRP irp)
{
    return (**static_cast<Dispatch **>(device->DeviceExtension))(device, irp);
}

NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    for (auto &major : driver->MajorFunction)
        major = DispatchAny;
    return STATUS_SUCCESS;
}

} // namespace

ScriptedDriver::ScriptedDriver(const std::string &service)
{
    NTSTATUS status;
    driver_ = Machine::Current().LoadDriver(service, Entry, status);
}

ScriptedDriver::~ScriptedDriver()
{
    while (driver_->DeviceObject != nullptr)
        RemoveDevice(driver_->DeviceObject);
    Machine::Current().UnloadDriver(driver_);
}

PDEVICE_OBJECT ScriptedDriver::AddDevice(Dispatch dispatch, PDEVICE_OBJECT below, ULONG flags)
{
    PDEVICE_OBJECT device = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(driver_, sizeof(Dispatch *), nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device)))
        return nullptr;
    // Held by pointer so that growth of the vector leaves the function at the address kept in the
    // extension. It stays until the ScriptedDriver goes, even after RemoveDevice.
    dispatches_.push_back(std::make_unique<Dispatch>(std::move(dispatch)));
    *static_cast<Dispatch **>(device->DeviceExtension) = dispatches_.back().get();
    if (below != nullptr)
        IoAttachDeviceToDeviceStack(device, below);
    device->Flags = (device->Flags & ~DO_DEVICE_INITIALIZING) | flags;
    return device;
}

PDEVICE_OBJECT ScriptedDriver::AddPhysicalDevice(Dispatch dispatch, const std::string &instancePath)
{
    PDEVICE_OBJECT device = AddDevice(std::move(dispatch), nullptr, DO_BUS_ENUMERATED_DEVICE);
    Machine::Current().Pnp().RegisterPhysicalDevice(device, instancePath);
    return device;
}

void ScriptedDriver::RemoveDevice(PDEVICE_OBJECT device)
{
    // IoDetachDevice takes the lower device of a pair, so the first call releases the device above
    // and the second takes this one off the device below.
    if (device->AttachedDevice != nullptr)
        IoDetachDevice(device);
    if (device->AttachedTo != nullptr)
        IoDetachDevice(device->AttachedTo);
    IoDeleteDevice(device);
}

NTSTATUS ScriptedDriver::Succeed(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS); }

NTSTATUS ScriptedDriver::Complete(PIRP irp, NTSTATUS status, ULONG_PTR information)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    // Returned from the argument, since the packet may be gone once it is completed.
    return status;
}

NTSTATUS ScriptedDriver::PassDown(PDEVICE_OBJECT device, PIRP irp)
{
    // The device must have been attached on top of another, which AddDevice does when given one
    // below.
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(device->AttachedTo, irp);
}

} // namespace kernel::testing
