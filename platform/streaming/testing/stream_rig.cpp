/*
 * Takes one device through load, add, start and removal, with time and queued calls moving only
 * when the rig runs them. StartDevice records how far it got in driver_, added_ and adapter_, and
 * Pnp notes a removal in removed_; the destructor undoes only what these show. A test must
 * therefore send its removal through Pnp, or the device would be removed twice.
 */
#include "platform/streaming/testing/stream_rig.h"

#include "platform/kernel/interfaces.h"
#include "platform/kernel/wdm.h"

namespace streaming::testing {

StreamRig::StreamRig() : KernelTest(kernel::SchedulerMode::Manual)
{
    ResetMinidriverScript();
    pdo_ = bus_.AddPhysicalDevice(
        [this](PDEVICE_OBJECT, PIRP irp) {
            const PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
            const bool start = stack->MajorFunction == IRP_MJ_PNP && stack->MinorFunction == IRP_MN_START_DEVICE;
            // busStart_ is read at each start, so a test can change it after construction.
            return kernel::testing::ScriptedDriver::Complete(irp, start ? busStart_ : STATUS_SUCCESS);
        },
        InstancePath);
}

StreamRig::~StreamRig()
{
    // What waits (the class's ticks, the minidriver's frames) runs before
    // the adapter goes, which waits for its queued calls.
    machine().scheduler().RunAll();
    if (added_ && !removed_)
        Pnp(kernel::PnpRequest::Remove);
    if (driver_ != nullptr)
        machine().UnloadDriver(driver_);
    machine().Interfaces().Forget(pdo_);
    machine().Pnp().PhysicalDeviceGone(pdo_);
}

NTSTATUS StreamRig::StartDevice()
{
    NTSTATUS status;
    driver_ = machine().LoadDriver("StreamTestCam", TestMinidriverEntry, status);
    if (!NT_SUCCESS(status))
        return status;
    status = machine().Pnp().AddDevice(driver_, pdo_);
    if (!NT_SUCCESS(status))
        return status;
    // Set before the start is sent, so that a device whose start fails is still removed at the
    // end.
    added_ = true;
    status = machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Start);
    adapter_ = host_.Bind(HardwareId);
    return status;
}

NTSTATUS StreamRig::Pnp(kernel::PnpRequest request)
{
    if (request == kernel::PnpRequest::Remove) {
        removed_ = true;
        // Cleared before the request goes out, because the adapter is destroyed while it runs.
        adapter_ = nullptr;
    }
    return machine().Pnp().SendRequest(pdo_, request);
}

void StreamRig::Pass(std::chrono::nanoseconds span)
{
    // The last step may be shorter: 2.5 ms advances by 1, 1 and 0.5 ms.
    for (auto left = span; left > std::chrono::nanoseconds::zero(); left -= std::chrono::milliseconds(1)) {
        machine().clock().Advance(std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(1)));
        machine().scheduler().RunAll();
    }
}

std::unique_ptr<Pin> StreamRig::OpenRunning()
{
    std::vector<uint8_t> format;
    NTSTATUS status;
    auto pin = host_.OpenRunning(adapter_, 0, TestRange(), format, status);
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_NE(pin, nullptr);
    return pin;
}

std::vector<SRB_COMMAND> StreamRig::CommandsFrom(size_t first)
{
    const std::vector<SRB_COMMAND> all = minidriverLog().commands;
    return first < all.size() ? std::vector<SRB_COMMAND>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end())
                              : std::vector<SRB_COMMAND>{};
}

} // namespace streaming::testing
