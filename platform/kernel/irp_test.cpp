// Request packets: stack locations, completion routines up the stack, the
// pending mark, cancellation and the rules the I/O manager enforces.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"

namespace {

using kernel::testing::KernelTest;
using kernel::testing::ScriptedDriver;

// Sends request packets through small stacks of scripted devices and checks what comes back up:
// which completion routines ran, in what order, with which device and pending mark. The completion
// tests allocate their own packet and give it a routine returning STATUS_MORE_PROCESSING_REQUIRED,
// which ends the walk and leaves the packet theirs to read and free. Routines append text to log_,
// whose order is compared at the end. The cancel tests work on packets that are never sent to a
// device. The device control test instead gives its packet away to the I/O manager, and the last
// test breaks rules in child processes.
class IrpTest : public KernelTest {
protected:
    ScriptedDriver driver_{"irptest"};
    std::vector<std::string> log_;
};

// The context of RecordCompletion. The packet keeps only a pointer to it, so it must live until
// the packet has completed; result decides whether the walk goes on.
struct Recorder {
    std::vector<std::string> *log;
    std::string name;
    NTSTATUS result;
};

NTSTATUS RecordCompletion(PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
    auto *r = static_cast<Recorder *>(context);
    // The device is null for the owner's routine, as no device sits above the top one. A pending
    // packet there logs "owner without a device pending".
    r->log->push_back(r->name + (device != nullptr ? " with its device" : " without a device") +
                      (irp->PendingReturned ? " pending" : ""));
    return r->result;
}

TEST_F(IrpTest, CompletionRoutinesRunBottomUpWithTheDeviceAboveThem)
{
    PDEVICE_OBJECT bottom = driver_.AddDevice(
        [](PDEVICE_OBJECT, PIRP irp) { return ScriptedDriver::Complete(irp, STATUS_SUCCESS, 7); });
    Recorder middleDone{&log_, "middle", STATUS_SUCCESS};
    PDEVICE_OBJECT middle = driver_.AddDevice(
        [&](PDEVICE_OBJECT device, PIRP irp) {
            // The copy comes before the routine is set, as both write to the same next location.
            IoCopyCurrentIrpStackLocationToNext(irp);
            IoSetCompletionRoutine(irp, RecordCompletion, &middleDone, TRUE, TRUE, TRUE);
            return IoCallDriver(device->AttachedTo, irp);
        },
        bottom);
    PDEVICE_OBJECT top = driver_.AddDevice(
        [](PDEVICE_OBJECT device, PIRP irp) { return ScriptedDriver::PassDown(device, irp); }, middle);
    // One location per device, so three stacked devices need a packet of three.
    ASSERT_EQ(top->StackSize, 3);

    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    Recorder ownerDone{&log_, "owner", STATUS_MORE_PROCESSING_REQUIRED};
    IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_READ;
    // The owner has no location of its own, so its routine is stored in the top device's.
    IoSetCompletionRoutine(irp, RecordCompletion, &ownerDone, TRUE, TRUE, TRUE);
    EXPECT_EQ(IoCallDriver(top, irp), STATUS_SUCCESS);
    // The top device only passes the packet down and sets no routine, so it leaves no entry.
    EXPECT_EQ(log_, (std::vector<std::string>{"middle with its device", "owner without a device"}));
    EXPECT_EQ(irp->IoStatus.Information, 7u);
    IoFreeIrp(irp);
}

TEST_F(IrpTest, RoutinesRunForTheOutcomesTheyAskedFor)
{
    struct Case {
        const char *name;
        NTSTATUS status;
        bool cancelled;
        BOOLEAN onSuccess, onError, onCancel;
        bool invoked;
    };
    // A routine runs if one of its requests matches. STATUS_CANCELLED is also an error status, so
    // a cancelled packet runs a routine that asked only for errors, while asking for cancel has no
    // effect when the Cancel flag is clear.
    const Case cases[] = {
        {"success asked", STATUS_SUCCESS, false, TRUE, FALSE, FALSE, true},
        {"success not asked", STATUS_SUCCESS, false, FALSE, TRUE, TRUE, false},
        {"error asked", STATUS_UNSUCCESSFUL, false, FALSE, TRUE, FALSE, true},
        {"error not asked", STATUS_UNSUCCESSFUL, false, TRUE, FALSE, TRUE, false},
        {"cancel asked", STATUS_CANCELLED, true, FALSE, FALSE, TRUE, true},
        {"cancelled, error asked", STATUS_CANCELLED, true, FALSE, TRUE, FALSE, true},
        {"cancelled, only success asked", STATUS_CANCELLED, true, TRUE, FALSE, FALSE, false},
    };
    for (const auto &c : cases) {
        // Two locations: the upper one stands for the owner, the lower one holds the routine under
        // test. This first step makes the upper one current.
        PIRP irp = IoAllocateIrp(2, FALSE);
        IoSetNextIrpStackLocation(irp);
        irp->Cancel = c.cancelled;
        bool invoked = false;
        IoSetCompletionRoutine(
            irp,
            [](PDEVICE_OBJECT, PIRP, PVOID context) {
                *static_cast<bool *>(context) = true;
                // When this routine runs it ends the walk itself, so the owner's routine is
                // reached only in the cases where this one is passed over.
                return STATUS_MORE_PROCESSING_REQUIRED;
            },
            &invoked, c.onSuccess, c.onError, c.onCancel);
        // The owner's location stops the walk, whatever the case.
        Recorder owner{&log_, "owner", STATUS_MORE_PROCESSING_REQUIRED};
        // Filled in by hand, because IoSetCompletionRoutine writes to the next location and this
        // one is already current.
        irp->Tail.Overlay.CurrentStackLocation[0].CompletionRoutine = RecordCompletion;
        irp->Tail.Overlay.CurrentStackLocation[0].Context = &owner;
        irp->Tail.Overlay.CurrentStackLocation[0].Control = SL_INVOKE_ON_SUCCESS | SL_INVOKE_ON_ERROR |
                                                            SL_INVOKE_ON_CANCEL;
        // Makes the lower location current, as sending the packet would, so that completion starts
        // from it.
        IoSetNextIrpStackLocation(irp);
        irp->IoStatus.Status = c.status;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        EXPECT_EQ(invoked, c.invoked) << c.name;
        IoFreeIrp(irp);
    }
}

TEST_F(IrpTest, MoreProcessingStopsTheWalkUntilTheOwnerCompletesAgain)
{
    PDEVICE_OBJECT bottom = driver_.AddDevice(
        [](PDEVICE_OBJECT, PIRP irp) { return ScriptedDriver::Complete(irp, STATUS_SUCCESS); });
    Recorder middleDone{&log_, "middle", STATUS_MORE_PROCESSING_REQUIRED};
    PDEVICE_OBJECT middle = driver_.AddDevice(
        [&](PDEVICE_OBJECT device, PIRP irp) {
            IoCopyCurrentIrpStackLocationToNext(irp);
            IoSetCompletionRoutine(irp, RecordCompletion, &middleDone, TRUE, TRUE, TRUE);
            // The bottom device completes within this call, and middleDone stops the walk, so the
            // packet belongs to this device again when the call returns.
            IoCallDriver(device->AttachedTo, irp);
            log_.push_back("middle owns it again");
            // Replaces the bottom device's success; the second completion resumes above this
            // device and shows the new status to the owner.
            irp->IoStatus.Status = STATUS_DEVICE_BUSY;
            IoCompleteRequest(irp, IO_NO_INCREMENT);
            return STATUS_DEVICE_BUSY;
        },
        bottom);
    PIRP irp = IoAllocateIrp(middle->StackSize, FALSE);
    Recorder ownerDone{&log_, "owner", STATUS_MORE_PROCESSING_REQUIRED};
    IoSetCompletionRoutine(irp, RecordCompletion, &ownerDone, TRUE, TRUE, TRUE);
    IoCallDriver(middle, irp);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"middle with its device", "middle owns it again", "owner without a device"}));
    EXPECT_EQ(irp->IoStatus.Status, STATUS_DEVICE_BUSY);
    IoFreeIrp(irp);
}

TEST_F(IrpTest, PendingMarkTravelsUpPastLocationsWithoutRoutines)
{
    PIRP held = nullptr;
    PDEVICE_OBJECT bottom = driver_.AddDevice([&](PDEVICE_OBJECT, PIRP irp) {
        // The mark must be set before the packet is handed on, and goes together with returning
        // STATUS_PENDING.
        IoMarkIrpPending(irp);
        held = irp;
        return STATUS_PENDING;
    });
    PDEVICE_OBJECT middle = driver_.AddDevice(
        [](PDEVICE_OBJECT device, PIRP irp) { return ScriptedDriver::PassDown(device, irp); }, bottom);
    PIRP irp = IoAllocateIrp(middle->StackSize, FALSE);
    Recorder ownerDone{&log_, "owner", STATUS_MORE_PROCESSING_REQUIRED};
    IoSetCompletionRoutine(irp, RecordCompletion, &ownerDone, TRUE, TRUE, TRUE);
    EXPECT_EQ(IoCallDriver(middle, irp), STATUS_PENDING);
    ASSERT_EQ(held, irp);
    // Completes from another thread, after the dispatch calls have returned. The join also makes
    // it sound to read log_, which has no lock.
    std::thread([&] { ScriptedDriver::Complete(held, STATUS_SUCCESS); }).join();
    EXPECT_EQ(log_, std::vector<std::string>{"owner without a device pending"});
    IoFreeIrp(irp);
}

TEST_F(IrpTest, CancelCallsTheRoutineItTookWithTheCancelLockHeld)
{
    PIRP irp = IoAllocateIrp(1, FALSE);
    // Without a routine the call returns FALSE, yet it still sets the Cancel flag for the driver
    // to see.
    EXPECT_FALSE(IoCancelIrp(irp)) << "no routine to call";
    EXPECT_TRUE(irp->Cancel);

    // Static, because a lambda with captures cannot become a plain function pointer. The count is
    // reset below since statics outlive one run of the test.
    static KIRQL routineIrql;
    static int calls;
    calls = 0;
    irp->Cancel = FALSE;
    IoSetCancelRoutine(irp, [](PDEVICE_OBJECT, PIRP p) {
        routineIrql = KeGetCurrentIrql();
        ++calls;
        // Gives back the IRQL that was current before the lock was taken; without it the thread
        // would stay at DISPATCH_LEVEL and the check for PASSIVE_LEVEL would fail.
        IoReleaseCancelSpinLock(p->CancelIrql);
    });
    EXPECT_TRUE(IoCancelIrp(irp));
    EXPECT_FALSE(IoCancelIrp(irp)) << "the routine was taken, once";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(routineIrql, DISPATCH_LEVEL);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    EXPECT_EQ(irp->CancelRoutine.load(), nullptr);
    IoFreeIrp(irp);
}

// The owner that takes the routine back and IoCancelIrp race; each round
// exactly one of them owns the packet.
TEST_F(IrpTest, TakingBackACancelRoutineAndCancellingAgreeOnOneOwner)
{
    static std::atomic<int> cancels;
    cancels = 0;
    const PDRIVER_CANCEL routine = [](PDEVICE_OBJECT, PIRP p) {
        ++cancels;
        IoReleaseCancelSpinLock(p->CancelIrql);
    };
    int ownerKept = 0;
    constexpr int rounds = 2000;
    for (int i = 0; i < rounds; ++i) {
        PIRP irp = IoAllocateIrp(1, FALSE);
        IoSetCancelRoutine(irp, routine);
        std::thread canceller([irp] { IoCancelIrp(irp); });
        // A routine coming back means the owner won and the canceller finds none to call. Null
        // means IoCancelIrp took it first and its routine counts the round.
        if (IoSetCancelRoutine(irp, nullptr) != nullptr)
            ++ownerKept;
        // IoCancelIrp may still be using the packet, so it is freed only after the thread has
        // ended.
        canceller.join();
        IoFreeIrp(irp);
    }
    // If the owner kept 1500 packets, 500 must have been cancelled. A round with two owners adds
    // one too many, a round with none leaves one short.
    EXPECT_EQ(ownerKept + cancels.load(), rounds);
}

TEST_F(IrpTest, DeviceControlPacketsAreFinishedAndFreedByTheIoManager)
{
    PDEVICE_OBJECT device = driver_.AddDevice([](PDEVICE_OBJECT, PIRP irp) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        EXPECT_EQ(stack->MajorFunction, IRP_MJ_INTERNAL_DEVICE_CONTROL);
        EXPECT_EQ(stack->Parameters.DeviceIoControl.IoControlCode, 0x220003u);
        // The address is only compared, never read, to show that the buffer pointer arrives
        // unchanged.
        EXPECT_EQ(stack->Parameters.DeviceIoControl.Type3InputBuffer, reinterpret_cast<PVOID>(0x1234));
        IoMarkIrpPending(irp);
        // The packet may be completed and freed as soon as this thread starts, so the pending mark
        // is set before it and the packet is not touched after it.
        std::thread([irp] { ScriptedDriver::Complete(irp, STATUS_DEVICE_BUSY, 3); }).detach();
        return STATUS_PENDING;
    });
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    PIRP irp = IoBuildDeviceIoControlRequest(0x220003, device, reinterpret_cast<PVOID>(0x1234), 0, nullptr, 0, TRUE,
                                             &done, &status);
    ASSERT_NE(irp, nullptr);
    EXPECT_EQ(IoCallDriver(device, irp), STATUS_PENDING);
    // Completion writes to done and status, both on this stack, so the test must wait before
    // reading them or returning. It does not free the packet.
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(status.Status, STATUS_DEVICE_BUSY);
    EXPECT_EQ(status.Information, 3u);
}

TEST_F(IrpTest, BrokenRulesStopTheMachine)
{
    // This style starts the test program afresh for each death check instead of only forking,
    // which matters as other tests here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PDEVICE_OBJECT device = driver_.AddDevice(
        [](PDEVICE_OBJECT, PIRP irp) { return ScriptedDriver::Complete(irp, STATUS_SUCCESS); });
    // A packet of the test's own, completed with no routine to take it back.
    EXPECT_DEATH(
        {
            PIRP irp = IoAllocateIrp(1, FALSE);
            IoCallDriver(device, irp);
        },
        "STOP: 0x00000044");
    // The only location is used up by the explicit step, so IoCallDriver has none left to give the
    // device.
    EXPECT_DEATH(
        {
            PIRP irp = IoAllocateIrp(1, FALSE);
            IoSetNextIrpStackLocation(irp);
            IoCallDriver(device, irp);
        },
        "STOP: 0x00000035");
    // A packet must not be completed while a cancel routine is still set; a driver takes it back
    // first.
    EXPECT_DEATH(
        {
            PIRP irp = IoAllocateIrp(1, FALSE);
            IoSetNextIrpStackLocation(irp);
            IoSetCancelRoutine(irp, [](PDEVICE_OBJECT, PIRP) {});
            irp->IoStatus.Status = STATUS_SUCCESS;
            IoCompleteRequest(irp, IO_NO_INCREMENT);
        },
        "STOP: 0x00000048");
}

} // namespace
