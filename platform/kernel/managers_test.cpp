// The Plug and Play and power managers' sides.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/wdm.h"

namespace {

using namespace std::chrono_literals;
using kernel::PnpRequest;
using kernel::testing::KernelTest;
using kernel::testing::ScriptedDriver;

// Builds a two-device stack, with Function on top of Bus, on a scheduler in manual mode: queued
// work waits until a test calls Run or RunAll, so tests can check the state before and after it.
class ManagersTest : public KernelTest {
protected:
    ManagersTest() : KernelTest(kernel::SchedulerMode::Manual)
    {
        physical_ = driver_.AddPhysicalDevice([this](PDEVICE_OBJECT, PIRP irp) { return Bus(irp); }, "TEST\\DEV\\1");
        function_ = driver_.AddDevice([this](PDEVICE_OBJECT device, PIRP irp) { return Function(device, irp); },
                                      physical_);
    }

    // The bus answers what it knows and leaves the rest as it came.
    NTSTATUS Bus(PIRP irp)
    {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        if (stack->MajorFunction == IRP_MJ_POWER) {
            PoStartNextPowerIrp(irp);
            {
                // The hold flag is checked and the IRP stored under one lock, so a test that
                // clears the flag and takes the list cannot miss a request in between. A held IRP
                // is marked pending and belongs to the test, which completes it later.
                const std::lock_guard lock(mutex_);
                if (holdPower_) {
                    IoMarkIrpPending(irp);
                    heldPower_.push_back(irp);
                    heldChanged_.notify_all();
                    return STATUS_PENDING;
                }
            }
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS);
        }
        if (stack->MinorFunction == IRP_MN_QUERY_CAPABILITIES) {
            stack->Parameters.DeviceCapabilities.Capabilities->DeviceState[PowerSystemSleeping3] = PowerDeviceD2;
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS);
        }
        if (stack->MinorFunction == IRP_MN_START_DEVICE)
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS);
        // The status is read before completion, after which the IRP may no longer exist. Handing
        // it back unchanged is what leaves an unhandled request at "not supported".
        const NTSTATUS status = irp->IoStatus.Status;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return status;
    }

    NTSTATUS Function(PDEVICE_OBJECT device, PIRP irp)
    {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        {
            // Recorded before the request is handled, for power and Plug and Play alike, so seen_
            // shows what reached the top of the stack even if the bus then holds or fails it.
            const std::lock_guard lock(mutex_);
            seen_.push_back(stack->MinorFunction);
        }
        if (stack->MajorFunction == IRP_MJ_POWER) {
            // The next request of the kind goes once this one has completed.
            IoCopyCurrentIrpStackLocationToNext(irp);
            // The three TRUE values run the routine on success, error and cancel, so the next
            // power request is released however this one ends.
            IoSetCompletionRoutine(
                irp,
                [](PDEVICE_OBJECT, PIRP p, PVOID) {
                    // Function returns what PoCallDriver returned, which may be STATUS_PENDING, so
                    // the pending mark has to be carried up to this stack location too.
                    if (p->PendingReturned)
                        IoMarkIrpPending(p);
                    PoStartNextPowerIrp(p);
                    return STATUS_SUCCESS;
                },
                nullptr, TRUE, TRUE, TRUE);
            return PoCallDriver(device->AttachedTo, irp);
        }
        if (stack->MinorFunction == IRP_MN_QUERY_PNP_DEVICE_STATE) {
            // Answered here without passing it down, so the flag a test reads back can only have
            // come from the function device.
            irp->IoStatus.Information = PNP_DEVICE_NOT_DISABLEABLE;
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS, PNP_DEVICE_NOT_DISABLEABLE);
        }
        return ScriptedDriver::PassDown(device, irp);
    }

    // The power manager sends from threads of its own: waits, at most the
    // watchdog, until the bus holds that many.
    size_t HeldAtTheBus(size_t n)
    {
        std::unique_lock lock(mutex_);
        // The count is tested before waiting, so requests that arrived earlier are not missed. On
        // a time-out the smaller count is returned, and the caller's assertion fails instead of
        // the test hanging.
        heldChanged_.wait_for(lock, kernel::testing::TestWatchdog, [&] { return heldPower_.size() >= n; });
        return heldPower_.size();
    }
    size_t Seen()
    {
        const std::lock_guard lock(mutex_);
        return seen_.size();
    }

    ScriptedDriver driver_{"pnptest"};
    PDEVICE_OBJECT physical_;
    PDEVICE_OBJECT function_;
    // The power threads and the test's share these.
    std::mutex mutex_;
    std::condition_variable heldChanged_;
    std::vector<UCHAR> seen_;
    bool holdPower_ = false;
    std::vector<PIRP> heldPower_;
};

TEST_F(ManagersTest, ScriptsGoToTheTopOfTheStackAndStopAtAFailure)
{
    auto &pnp = machine().Pnp();
    // Four requests go in and three statuses come out: QueryStop fails, so CancelStop is never
    // sent, as seen_ confirms below.
    EXPECT_EQ(pnp.Play(physical_, {PnpRequest::Start, PnpRequest::QueryCapabilities, PnpRequest::QueryStop,
                                   PnpRequest::CancelStop}),
              (std::vector<NTSTATUS>{STATUS_SUCCESS, STATUS_SUCCESS, STATUS_NOT_SUPPORTED}))
        << "a request nobody handles stays not supported";
    EXPECT_EQ(seen_, (std::vector<UCHAR>{IRP_MN_START_DEVICE, IRP_MN_QUERY_CAPABILITIES, IRP_MN_QUERY_STOP_DEVICE}));
    EXPECT_EQ(pnp.CapabilitiesOf(physical_).DeviceState[PowerSystemSleeping3], PowerDeviceD2);
    EXPECT_EQ(pnp.CapabilitiesOf(physical_).Size, sizeof(DEVICE_CAPABILITIES));
}

TEST_F(ManagersTest, AnInvalidatedStateIsQueriedFromTheScheduler)
{
    IoInvalidateDeviceState(physical_);
    EXPECT_EQ(machine().Pnp().StateInvalidations(physical_), 1u);
    // The invalidation is counted at once, but the state stays 0 until the queued query runs and
    // Function answers it.
    EXPECT_EQ(machine().Pnp().DeviceStateOf(physical_), 0u);
    EXPECT_TRUE(machine().scheduler().Run("device state query"));
    EXPECT_EQ(machine().Pnp().DeviceStateOf(physical_), PNP_DEVICE_NOT_DISABLEABLE);
}

TEST_F(ManagersTest, RequestedPowerIrpsCompleteThroughTheirFunction)
{
    struct Result {
        int calls = 0;
        NTSTATUS status = 0;
        PDEVICE_OBJECT device = nullptr;
        DEVICE_POWER_STATE state = PowerDeviceUnspecified;
    } result;
    POWER_STATE d3;
    d3.DeviceState = PowerDeviceD3;
    PIRP irp = nullptr;
    // The request names the physical device, yet it enters at the top of the stack, since seen_
    // records it in Function. The callback is still given the physical device.
    ASSERT_EQ(PoRequestPowerIrp(
                  physical_, IRP_MN_SET_POWER, d3,
                  [](PDEVICE_OBJECT device, UCHAR, POWER_STATE state, PVOID context, PIO_STATUS_BLOCK io) {
                      auto *r = static_cast<Result *>(context);
                      ++r->calls;
                      r->status = io->Status;
                      r->device = device;
                      r->state = state.DeviceState;
                  },
                  &result, &irp),
              STATUS_PENDING);
    // The IRP pointer is filled as soon as the call returns pending, before anything has been
    // sent.
    EXPECT_NE(irp, nullptr);
    EXPECT_EQ(result.calls, 0) << "sent from the scheduler";
    EXPECT_TRUE(machine().scheduler().Run("device power request"));
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.device, physical_);
    EXPECT_EQ(result.state, PowerDeviceD3);
    EXPECT_EQ(seen_, std::vector<UCHAR>{IRP_MN_SET_POWER});
}

TEST_F(ManagersTest, ARequestHookRunsOnceBeforeTheRequestExists)
{
    POWER_STATE d3;
    d3.DeviceState = PowerDeviceD3;
    PIRP irp = nullptr;
    std::vector<PIRP> seenByHook;
    // The hook captures irp by reference and stores its value at the moment it runs, which shows
    // whether the request existed by then.
    machine().Power().OnNextRequest(IRP_MN_WAIT_WAKE, [&] { seenByHook.push_back(irp); });
    ASSERT_EQ(PoRequestPowerIrp(physical_, IRP_MN_SET_POWER, d3, nullptr, nullptr, &irp), STATUS_PENDING);
    EXPECT_TRUE(seenByHook.empty()) << "another minor function";
    machine().scheduler().RunAll();
    // The first request filled this pointer; without the reset the hook would record that old
    // value instead of null.
    irp = nullptr;
    POWER_STATE s3;
    s3.SystemState = PowerSystemSleeping3;
    ASSERT_EQ(PoRequestPowerIrp(physical_, IRP_MN_WAIT_WAKE, s3, nullptr, nullptr, &irp), STATUS_PENDING);
    EXPECT_EQ(seenByHook, std::vector<PIRP>{nullptr}) << "before the pointer is filled";
    EXPECT_NE(irp, nullptr);
    machine().scheduler().RunAll();
    // The same minor function again: the hook was used up by the request before, so the count
    // stays at 1.
    ASSERT_EQ(PoRequestPowerIrp(physical_, IRP_MN_WAIT_WAKE, s3, nullptr, nullptr, &irp), STATUS_PENDING);
    EXPECT_EQ(seenByHook.size(), 1u) << "once";
    machine().scheduler().RunAll();
}

TEST_F(ManagersTest, PowerRequestsOfAKindWaitForTheOneBefore)
{
    holdPower_ = true;
    POWER_STATE d3;
    d3.DeviceState = PowerDeviceD3;
    POWER_STATE s3;
    s3.SystemState = PowerSystemSleeping3;
    auto first = machine().Power().SendAsync(physical_, IRP_MN_SET_POWER, DevicePowerState, d3);
    // Waits until the first request is at the bus before sending the second, so their order does
    // not depend on which sending thread is faster.
    ASSERT_EQ(HeldAtTheBus(1), 1u);
    auto second = machine().Power().SendAsync(physical_, IRP_MN_SET_POWER, DevicePowerState, d3);
    auto system = machine().Power().SendAsync(physical_, IRP_MN_QUERY_POWER, SystemPowerState, s3);
    // The system request passes; the second device request waits at the top.
    ASSERT_EQ(HeldAtTheBus(2), 2u);
    // Device and system power requests queue separately: the bus holds the first device request
    // and the system one, while the second device request has not even reached Function, so only 2
    // were seen.
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(Seen(), 2u);
    std::vector<PIRP> release;
    {
        // The hold ends and the list is emptied in one step, so the second device request will
        // pass the bus at once when it comes. The completions follow outside the lock.
        const std::lock_guard lock(mutex_);
        holdPower_ = false;
        release.swap(heldPower_);
    }
    for (PIRP irp : release)
        ScriptedDriver::Complete(irp, STATUS_SUCCESS);
    EXPECT_EQ(first.get(), STATUS_SUCCESS);
    EXPECT_EQ(system.get(), STATUS_SUCCESS);
    // Completing the first request calls PoStartNextPowerIrp, which only queues the next one; in
    // manual mode it stays there until the Run below.
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "let go from the scheduler";
    EXPECT_TRUE(machine().scheduler().Run("next power request"));
    EXPECT_EQ(second.get(), STATUS_SUCCESS);
}

TEST_F(ManagersTest, IdleCountersCountVirtualSecondsAndAskOnce)
{
    // The two times are 30 and 60 seconds, and the 30 is the one that counts here: at 29 nothing
    // is queued, at 30 one power request is.
    PULONG counter = PoRegisterDeviceForIdleDetection(physical_, 30, 60, PowerDeviceD3);
    ASSERT_NE(counter, nullptr);
    machine().clock().Advance(29s);
    EXPECT_EQ(*counter, 29u);
    EXPECT_TRUE(machine().scheduler().PendingWork().empty());
    machine().clock().Advance(1s);
    EXPECT_EQ(machine().scheduler().PendingWork(), std::vector<std::string>{"device power request"});
    // At 40 seconds there is still one request. Only PoSetDeviceBusy, which puts the counter back
    // to zero, lets another 30 idle seconds queue a new one.
    machine().clock().Advance(10s);
    EXPECT_EQ(machine().scheduler().PendingWork().size(), 1u) << "once until busy again";
    machine().scheduler().RunAll();
    PoSetDeviceBusy(counter);
    machine().clock().Advance(30s);
    EXPECT_EQ(machine().scheduler().PendingWork().size(), 1u);
    machine().scheduler().RunAll();
    // Zero for both times ends the detection: no counter is returned and the registration is gone.
    EXPECT_EQ(PoRegisterDeviceForIdleDetection(physical_, 0, 0, PowerDeviceD3), nullptr);
    EXPECT_FALSE(machine().Power().idleRegistration(physical_));
}

} // namespace
