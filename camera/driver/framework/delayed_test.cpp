// Entries a camera calls at dispatch level answer at once and do the work
// later from the delayed work queue, which the manual scheduler runs only
// when the test says: nothing reaches the bus before, and whoever asked
// hears how it went.

#include <gtest/gtest.h>

#include "camera/driver/framework/records.h"
#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/streaming/capture_host.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"

namespace {

using namespace camframe::testing;

// The camera's second descriptor set: bulk IN, interrupt IN, bulk OUT.
class DelayedWork : public kernel::testing::KernelTest {
protected:
    // Zero-based place of the interrupt IN endpoint in the order given above, so index 0 is bulk
    // IN and index 2 bulk OUT.
    static constexpr ULONG InterruptPipe = 1;

    // Brings the device up through the PnP path the driver normally sees: plug in, load, add,
    // start, bind the host, then query the interface. Manual scheduling keeps delayed work queued
    // until a test runs it.
    DelayedWork() : KernelTest(kernel::SchedulerMode::Manual)
    {
        usb::SimulatedCamera::Options options;
        options.bulkDescriptors = true;
        auto camera = std::make_unique<usb::SimulatedCamera>(options);
        // Taken before the move, since the bus owns the camera from then on and the test still has
        // to press its button.
        camera_ = camera.get();
        pdo_ = bus_->PlugIn(std::move(camera));
        // One entry per endpoint, in descriptor order: bulk IN carries video, the other two are
        // left to the camera. The stub's settings have to be in place before the device starts.
        SetStubPipeEntries({CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                            CamframePipeEntry(CAMFRAME_PIPE_UNUSED, 0), CamframePipeEntry(CAMFRAME_PIPE_UNUSED, 0)});
        SetStubSetting(std::nullopt);
        NTSTATUS status;
        driver_ = machine().LoadDriver("RvcamVd", StubDriverEntry, status);
        EXPECT_EQ(machine().Pnp().AddDevice(driver_, pdo_), STATUS_SUCCESS);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Start), STATUS_SUCCESS);
        adapter_ = host_.Bind("USB\\VID_F1C7&PID_401A");
        cam_ = static_cast<camframe::Device *>(adapter_->Extension())->Cam;
        // The interface, as the camera queries it down its own stack.
        PDEVICE_OBJECT top = IoGetAttachedDevice(pdo_);
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        IO_STATUS_BLOCK io{};
        PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, top, nullptr, 0, nullptr, &done, &io);
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MinorFunction = IRP_MN_QUERY_INTERFACE;
        next->Parameters.QueryInterface.InterfaceType = &CAMFRAME_INTERFACE_GUID;
        next->Parameters.QueryInterface.Size = sizeof(CAMFRAME_INTERFACE);
        next->Parameters.QueryInterface.Version = CAMFRAME_VERSION;
        // The caller owns the storage. The pointer is to the header, but the size given above
        // covers the whole structure, so the function pointers behind the header can be filled in
        // too.
        next->Parameters.QueryInterface.Interface = &interface_.Header;
        IoCallDriver(top, irp);
        EXPECT_EQ(io.Status, STATUS_SUCCESS);
    }
    // Undoes the set-up while its parts still exist: the device is removed and leftover work run
    // before the bus goes, and the bus goes before the machine ends. Left to member destruction,
    // the bus would outlive the machine.
    ~DelayedWork() override
    {
        machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove);
        machine().scheduler().RunAll();
        // The stub's settings are not held by the fixture, so they are put back here or they would
        // carry over into later tests.
        SetStubPipeEntries({});
        SetStubSetting(13);
        bus_.reset();
        EndMachine();
    }

    // What a caller was told. The status begins as STATUS_PENDING so that a completion never heard
    // can't pass for a success.
    struct Heard {
        int calls = 0;
        NTSTATUS last = STATUS_PENDING;
    };
    // The context is the Heard record handed in with the request, so each request can be followed
    // by itself. The record must outlive the completion.
    static void NoteCompletion(PVOID, PVOID context, NTSTATUS status)
    {
        auto *h = static_cast<Heard *>(context);
        h->last = status;
        ++h->calls;
    }

    // A running count, so tests compare it with a value taken beforehand instead of with zero.
    size_t Transfers() const { return bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER); }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    usb::SimulatedCamera *camera_;
    PDEVICE_OBJECT pdo_;
    PDRIVER_OBJECT driver_ = nullptr;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    PVOID cam_ = nullptr;
    CAMFRAME_INTERFACE interface_{};
};

// Both reads are accepted because the pipe is only claimed when a queued start runs. The first
// start then takes the pipe and the second is refused through its completion, not through the
// return value.
TEST_F(DelayedWork, TransfersAskedAtDispatchLevelStartFromTheDelayedQueue)
{
    UCHAR first = 0, second = 0;
    Heard a, b;
    const size_t before = Transfers();
    {
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        EXPECT_EQ(interface_.ReadInterruptPipe(cam_, InterruptPipe, &first, 1, NoteCompletion, &a, FALSE),
                  STATUS_PENDING);
        EXPECT_EQ(interface_.ReadInterruptPipe(cam_, InterruptPipe, &second, 1, NoteCompletion, &b, FALSE),
                  STATUS_PENDING)
            << "nothing is pending on the pipe yet";
    }
    EXPECT_EQ(machine().scheduler().PendingWork(),
              (std::vector<std::string>{"delayed work item", "delayed work item"}));
    EXPECT_EQ(Transfers(), before) << "nothing goes out before the queue runs";
    // Runs one item, not the whole queue, which lets the two starts be checked apart.
    EXPECT_TRUE(machine().scheduler().Run("delayed work item"));
    EXPECT_EQ(Transfers(), before + 1);
    EXPECT_TRUE(machine().scheduler().Run("delayed work item"));
    EXPECT_EQ(b.calls, 1) << "the second start finds the pipe busy and says so";
    EXPECT_EQ(b.last, STATUS_INVALID_PARAMETER);
    // The first read is now on the bus, waiting for the camera to have something to report.
    EXPECT_EQ(a.calls, 0);
    // The press gives the waiting interrupt read its byte, and RunAll carries the completion back
    // to the caller.
    camera_->PressButton();
    machine().scheduler().RunAll();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.last, STATUS_SUCCESS);
    EXPECT_EQ(first, 1);
}

TEST_F(DelayedWork, AVendorReadAskedAtDispatchLevelRunsFromTheDelayedQueue)
{
    // These outlive the dispatch-level scope because the read fills them in later. Starting from
    // 0, the revision can only become 0x21 through the answer.
    UCHAR revision = 0;
    ULONG length = 1;
    Heard vendor;
    {
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        EXPECT_EQ(CamFrameVendorRequest(cam_, 0, 0, 0x8101, &revision, &length, TRUE, NoteCompletion, &vendor),
                  STATUS_PENDING);
    }
    EXPECT_EQ(vendor.calls, 0);
    EXPECT_TRUE(machine().scheduler().Run("delayed work item"));
    // One work item both sends the request and reports it, unlike the interrupt read, which stays
    // out until the camera answers.
    EXPECT_EQ(vendor.calls, 1);
    EXPECT_EQ(vendor.last, STATUS_SUCCESS);
    EXPECT_EQ(revision, 0x21);
}

} // namespace
