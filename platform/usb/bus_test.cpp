// The bus answering URBs from a port, its completion modes, faults, removal
// with transfers in flight, and the requests that reach the bottom of a
// stack.

#include <gtest/gtest.h>

#include <malloc.h>

#include <future>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/wdm.h"
#include "platform/usb/bus.h"
#include "platform/usb/testing/test_device.h"

namespace {

using namespace std::chrono_literals;
using kernel::testing::KernelTest;
using usb::testing::TestDevice;

// Each case acts as a function driver: it builds a URB, carries it to the port in an internal
// device control IRP and checks the NT status, URB status and length that come back. The fixture
// plugs in one test device, whose queued answers and recorded writes show what reached it. Send
// waits for the completion on another thread; Submit leaves the URB pending, so the case itself
// can run the scheduler, release the completion or remove the port. Bulk cases first need the pipe
// handles from SelectPipes.
class BusTest : public KernelTest {
protected:
    // Manual scheduling leaves deferred work queued until a case calls Run or RunAll, which is
    // what lets a case look at a transfer before its completion.
    BusTest() : KernelTest(kernel::SchedulerMode::Manual)
    {
        auto device = std::make_unique<TestDevice>();
        // The bus takes ownership on the next line, so this raw pointer is good only until the
        // port and its device go.
        device_ = device.get();
        pdo_ = bus_->PlugIn(std::move(device));
    }
    ~BusTest() override
    {
        // The bus must go while the machine still runs, since its destructor removes plugged ports
        // and unloads its driver. Left to member destruction, that would happen after EndMachine.
        bus_.reset();
        EndMachine();
    }

    // Sends the URB to the port; the status once it completed.
    std::future<NTSTATUS> Send(PURB urb)
    {
        // The event and status block live on this thread's stack and the IRP points at both, so
        // the lambda may not return before the wait ends. The caller's URB and buffer must
        // likewise live until the future is ready.
        return std::async(std::launch::async, [this, urb] {
            KEVENT done;
            KeInitializeEvent(&done, NotificationEvent, FALSE);
            IO_STATUS_BLOCK status{};
            PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, pdo_, nullptr, 0, nullptr, 0, TRUE,
                                                     &done, &status);
            // The URB travels in the next stack location because that becomes the port's current
            // one once IoCallDriver advances the IRP.
            IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
            IoCallDriver(pdo_, irp);
            KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
            // The result is read from the status block after the wait; IoCallDriver's own return
            // value may be just STATUS_PENDING.
            return status.Status;
        });
    }
    NTSTATUS SendNow(PURB urb) { return Send(urb).get(); }

    // A URB handed to the port from the test's own thread, for the cases
    // where the port keeps it: the test then runs what completes it.
    struct Submitted {
        KEVENT done;
        IO_STATUS_BLOCK io{};
        bool Finished() { return KeReadStateEvent(&done) != 0; }
    };
    // The event and status block sit on the heap because the IRP keeps their addresses after this
    // returns. The caller must keep the result, the URB and its buffer alive until the transfer
    // has finished.
    std::unique_ptr<Submitted> Submit(PURB urb)
    {
        auto submitted = std::make_unique<Submitted>();
        KeInitializeEvent(&submitted->done, NotificationEvent, FALSE);
        PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, pdo_, nullptr, 0, nullptr, 0, TRUE,
                                                 &submitted->done, &submitted->io);
        IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
        EXPECT_EQ(IoCallDriver(pdo_, irp), STATUS_PENDING);
        return submitted;
    }

    // The vector's size is the length asked for on the way in and the length the port reported on
    // the way out. It is cut after a failure too.
    NTSTATUS ReadDescriptor(UCHAR type, std::vector<uint8_t> &into)
    {
        URB urb{};
        UsbBuildGetDescriptorRequest(&urb, sizeof(URB_CONTROL_DESCRIPTOR_REQUEST), type, 0, 0, into.data(), nullptr,
                                     static_cast<ULONG>(into.size()), nullptr);
        const NTSTATUS status = SendNow(&urb);
        into.resize(urb.UrbControlDescriptorRequest.TransferBufferLength);
        return status;
    }

    // Selects interface 0 and gives the pipes.
    std::vector<USBD_PIPE_INFORMATION> SelectPipes()
    {
        // The buffer is a member because the descriptor pointers taken below lead into it. 256
        // bytes is more than the test configuration needs, and the read trims it to the real size.
        config_.resize(256);
        ReadDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, config_);
        auto *c = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(config_.data());
        // Interface 0, alternate setting 0; each -1 leaves the class, subclass or protocol
        // unmatched. The entry with a null descriptor ends the list.
        USBD_INTERFACE_LIST_ENTRY list[2] = {{USBD_ParseConfigurationDescriptorEx(c, c, 0, 0, -1, -1, -1), nullptr},
                                             {nullptr, nullptr}};
        PURB urb = USBD_CreateConfigurationRequestEx(c, list);
        EXPECT_EQ(SendNow(urb), STATUS_SUCCESS);
        // The interface information lies inside the URB's own allocation, so the pipes are copied
        // out before the URB is freed.
        std::vector<USBD_PIPE_INFORMATION> pipes(list[0].Interface->Pipes,
                                                 list[0].Interface->Pipes + list[0].Interface->NumberOfPipes);
        ExFreePool(urb);
        return pipes;
    }

    // Only builds the URB. It holds the vector's data pointer and size, so the vector must neither
    // be resized nor destroyed while the transfer is open.
    URB Bulk(USBD_PIPE_HANDLE pipe, std::vector<uint8_t> &buffer, ULONG flags)
    {
        URB urb{};
        UsbBuildInterruptOrBulkTransferRequest(&urb, sizeof(URB_BULK_OR_INTERRUPT_TRANSFER), pipe, buffer.data(),
                                               nullptr, static_cast<ULONG>(buffer.size()), flags, nullptr);
        return urb;
    }

    // Initialised after the KernelTest base and before the constructor body, so the machine exists
    // when the bus loads its driver and the bus exists when the body plugs in the device.
    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    TestDevice *device_;
    PDEVICE_OBJECT pdo_;
    std::vector<uint8_t> config_;
};

TEST_F(BusTest, DescriptorsComeAsFarAsAskedFor)
{
    EXPECT_EQ(machine().Pnp().InstancePath(pdo_), "USB\\VID_0B97&PID_7762\\1");
    std::vector<uint8_t> header(9);
    EXPECT_EQ(ReadDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, header), STATUS_SUCCESS);
    EXPECT_EQ(header.size(), 9u) << "the 9-byte first read";
    // 9 bytes of configuration, 9 of interface and 3 endpoints of 7 make 39. Byte 2 is the low
    // half of the little-endian wTotalLength, enough for a value below 256.
    EXPECT_EQ(header[2], 39) << "wTotalLength of one interface with three endpoints";
    std::vector<uint8_t> all(200);
    EXPECT_EQ(ReadDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, all), STATUS_SUCCESS);
    EXPECT_EQ(all.size(), 39u) << "a longer buffer gets what there is";
    std::vector<uint8_t> none(10);
    EXPECT_EQ(ReadDescriptor(USB_STRING_DESCRIPTOR_TYPE, none), STATUS_UNSUCCESSFUL) << "a stall";
}

TEST_F(BusTest, SelectingTheConfigurationFillsThePipesInTheDevicesOrder)
{
    const auto pipes = SelectPipes();
    ASSERT_EQ(pipes.size(), 3u);
    // Bit 7 of the address is the direction: 0x81 is endpoint 1 IN, and 0x02 below is endpoint 2
    // OUT.
    EXPECT_EQ(pipes[0].EndpointAddress, 0x81);
    EXPECT_EQ(pipes[0].PipeType, UsbdPipeTypeBulk);
    EXPECT_EQ(pipes[1].EndpointAddress, 0x02);
    EXPECT_EQ(pipes[2].PipeType, UsbdPipeTypeInterrupt);
    EXPECT_EQ(pipes[2].MaximumPacketSize, 8);
    EXPECT_EQ(pipes[0].MaximumTransferSize, USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE);
    EXPECT_NE(pipes[0].PipeHandle, pipes[1].PipeHandle);
    EXPECT_EQ(device_->configuration_, 1);
}

TEST_F(BusTest, ConfigurationsThatLieAboutTheirEndpointsAreRefused)
{
    // The interface announces three endpoints but carries two.
    device_->config_ = usb::testing::Configuration({{0x81, 2, 64}, {0x02, 2, 64}});
    // Skips the 9-byte configuration descriptor and lands on offset 4 of the interface descriptor,
    // bNumEndpoints. The total length still matches the two endpoints, so the count is the one
    // thing that disagrees.
    device_->config_[9 + 4] = 3;
    std::vector<uint8_t> c(256);
    ReadDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, c);
    auto *d = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(c.data());
    USBD_INTERFACE_LIST_ENTRY list[2] = {{USBD_ParseConfigurationDescriptorEx(d, d, 0, 0, -1, -1, -1), nullptr},
                                         {nullptr, nullptr}};
    PURB urb = USBD_CreateConfigurationRequestEx(d, list);
    EXPECT_EQ(SendNow(urb), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(urb->UrbHeader.Status, USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR);
    ExFreePool(urb);
}

TEST_F(BusTest, BulkInReportsWhatMovedAndOnlyShortTransfersMayBeShort)
{
    const auto pipes = SelectPipes();
    std::vector<uint8_t> buffer(64);
    // The buffer is 64 bytes throughout, so an answer of 10 is short and one of 64 is full. In the
    // last case the short answer fails for want of USBD_SHORT_TRANSFER_OK, yet the URB still
    // reports the 10 bytes moved.
    struct Case {
        ULONG flags;
        size_t answer;
        NTSTATUS status;
        USBD_STATUS usbd;
    };
    const Case cases[] = {
        {USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK, 10, STATUS_SUCCESS, USBD_STATUS_SUCCESS},
        {USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK, 64, STATUS_SUCCESS, USBD_STATUS_SUCCESS},
        {USBD_TRANSFER_DIRECTION_IN, 10, STATUS_UNSUCCESSFUL, USBD_STATUS_DATA_UNDERRUN},
    };
    for (const auto &c : cases) {
        // The answer is queued before the URB goes out; without one the IN transfer would wait in
        // the device and SendNow would block.
        device_->QueueAnswer(std::vector<uint8_t>(c.answer, 0x5A));
        URB urb = Bulk(pipes[0].PipeHandle, buffer, c.flags);
        EXPECT_EQ(SendNow(&urb), c.status) << c.answer;
        EXPECT_EQ(urb.UrbHeader.Status, c.usbd) << c.answer;
        EXPECT_EQ(urb.UrbBulkOrInterruptTransfer.TransferBufferLength, c.answer);
    }
    // This handle did not come from SelectPipes. The port has to refuse it itself, as no answer is
    // queued that could complete the transfer.
    URB stale = Bulk(reinterpret_cast<USBD_PIPE_HANDLE>(0x10), buffer, USBD_TRANSFER_DIRECTION_IN);
    EXPECT_EQ(SendNow(&stale), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(stale.UrbHeader.Status, USBD_STATUS_INVALID_PIPE_HANDLE);
}

TEST_F(BusTest, VendorRequestsCarryTheirSetupAndBytes)
{
    std::vector<uint8_t> bytes = {1, 2, 3};
    URB urb{};
    // The flags are 0, so the data goes to the device. With a vendor request to the device as a
    // whole, that gives the bmRequestType 0x40 checked below: direction bit clear, type vendor,
    // recipient device.
    UsbBuildVendorRequest(&urb, URB_FUNCTION_VENDOR_DEVICE, sizeof(URB_CONTROL_VENDOR_OR_CLASS_REQUEST), 0, 4, 0x21,
                          0x0102, 0, bytes.data(), nullptr, 3, nullptr);
    EXPECT_EQ(SendNow(&urb), STATUS_SUCCESS);
    const auto written = device_->written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].setup.bmRequestType, 0x40);
    EXPECT_EQ(written[0].setup.bRequest, 0x21);
    EXPECT_EQ(written[0].setup.wValue, 0x0102);
    EXPECT_EQ(written[0].setup.wLength, 3);
    EXPECT_EQ(written[0].data, bytes);
    URB iso{};
    // Only the function is set; the pipe handle stays null, and that is what gets the URB refused.
    iso.UrbHeader.Function = URB_FUNCTION_ISOCH_TRANSFER;
    EXPECT_EQ(SendNow(&iso), STATUS_INVALID_PARAMETER) << "an isochronous transfer needs an isochronous pipe";
    EXPECT_EQ(iso.UrbHeader.Status, USBD_STATUS_INVALID_PIPE_HANDLE);
}

TEST_F(BusTest, CompletionsGoAtOnceDeferredOrWhenReleased)
{
    // The pipes are selected while completions still go at once. In deferred mode SelectPipes
    // would block, because nothing runs the manual scheduler while it waits.
    const auto pipes = SelectPipes();
    std::vector<uint8_t> buffer(8);

    bus_->SetCompletion(pdo_, usb::Completion::Deferred);
    device_->QueueAnswer({1, 2});
    URB deferred = Bulk(pipes[0].PipeHandle, buffer, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    auto first = Submit(&deferred);
    EXPECT_FALSE(first->Finished());
    // The device already had its answer, so the completion is all that is outstanding; running
    // this one named work item finishes the URB.
    EXPECT_TRUE(machine().scheduler().Run("usb completion"));
    EXPECT_TRUE(first->Finished());
    EXPECT_EQ(first->io.Status, STATUS_SUCCESS);

    bus_->SetCompletion(pdo_, usb::Completion::Held);
    device_->QueueAnswer({3});
    URB held = Bulk(pipes[0].PipeHandle, buffer, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    auto second = Submit(&held);
    EXPECT_EQ(bus_->HeldTransfers(pdo_), 1u);
    EXPECT_TRUE(machine().scheduler().PendingWork().empty()) << "nothing completes it but the release";
    EXPECT_FALSE(second->Finished());
    EXPECT_EQ(bus_->Release(pdo_), 1u);
    EXPECT_TRUE(second->Finished());
    EXPECT_EQ(second->io.Status, STATUS_SUCCESS);
    EXPECT_EQ(held.UrbBulkOrInterruptTransfer.TransferBufferLength, 1u);
}

TEST_F(BusTest, FaultsAnswerInsteadOfTheDevice)
{
    const auto pipes = SelectPipes();
    std::vector<uint8_t> buffer(8);
    // This fault counts bulk and interrupt URBs only. With nth at 2 the first one reaches the
    // device and the second gets the status and length set here.
    usb::Fault fail;
    fail.usbdStatus = USBD_STATUS_DEV_NOT_RESPONDING;
    fail.status = STATUS_IO_TIMEOUT;
    fail.length = 5;
    fail.function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    fail.nth = 2;
    bus_->InjectFault(pdo_, fail);
    usb::Fault stall;
    stall.action = usb::Fault::Action::Stall;
    // Endpoint 0 is the default pipe, so this fault passes over the bulk URBs and waits for the
    // vendor request.
    stall.endpoint = 0;
    bus_->InjectFault(pdo_, stall);

    // One answer is enough: the second URB is ended by the fault and never takes one from the
    // device.
    device_->QueueAnswer({1});
    URB one = Bulk(pipes[0].PipeHandle, buffer, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    EXPECT_EQ(SendNow(&one), STATUS_SUCCESS) << "the first one is the device's";
    URB two = Bulk(pipes[0].PipeHandle, buffer, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    EXPECT_EQ(SendNow(&two), STATUS_IO_TIMEOUT);
    EXPECT_EQ(two.UrbHeader.Status, USBD_STATUS_DEV_NOT_RESPONDING);
    EXPECT_EQ(two.UrbBulkOrInterruptTransfer.TransferBufferLength, 5u) << "a failure with a length";

    std::vector<uint8_t> bytes = {1};
    URB vendor{};
    UsbBuildVendorRequest(&vendor, URB_FUNCTION_VENDOR_DEVICE, sizeof(URB_CONTROL_VENDOR_OR_CLASS_REQUEST), 0, 4, 0, 0,
                          0, bytes.data(), nullptr, 1, nullptr);
    EXPECT_EQ(SendNow(&vendor), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(vendor.UrbHeader.Status, USBD_STATUS_STALL_PID);
    EXPECT_TRUE(device_->written().empty()) << "the device never saw it";
}

TEST_F(BusTest, RemovalEndsWhatIsInFlightAndTheDeviceGoesWithIt)
{
    const auto pipes = SelectPipes();
    std::vector<uint8_t> a(8), b(8);
    // With neither function nor endpoint set, this fault catches the very next URB. It is
    // therefore injected after SelectPipes, whose own requests would otherwise be held.
    usb::Fault hold;
    hold.action = usb::Fault::Action::Hold;
    bus_->InjectFault(pdo_, hold);
    URB byFault = Bulk(pipes[0].PipeHandle, a, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    URB byDevice = Bulk(pipes[0].PipeHandle, b, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    auto first = Submit(&byFault);
    auto second = Submit(&byDevice);
    // Both URBs count as in flight, but the device sees just one waiting, since the fault kept the
    // other from it.
    EXPECT_EQ(bus_->InFlight(pdo_), 2u);
    EXPECT_EQ(device_->WaitingIns(), 1u);

    bus_->PullOut(pdo_);
    URB late = Bulk(pipes[0].PipeHandle, a, USBD_TRANSFER_DIRECTION_IN);
    EXPECT_EQ(SendNow(&late), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(first->Finished()) << "in flight until the removal";

    EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    machine().scheduler().RunAll();
    ASSERT_TRUE(first->Finished() && second->Finished());
    EXPECT_EQ(first->io.Status, STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(second->io.Status, STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(byFault.UrbHeader.Status, USBD_STATUS_DEVICE_GONE);
    // The device object is still there after the surprise removal, so it can try to answer its old
    // transfer. After the Remove below, device_ must not be used.
    device_->QueueAnswer({1});
    EXPECT_EQ(device_->WaitingIns(), 0u) << "the device's own late completion is ignored";
    EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove), STATUS_SUCCESS);
    EXPECT_EQ(bus_->device(pdo_), nullptr) << "the port's device object went with the removal";
}

TEST_F(BusTest, APortGoesWithItsRemovalSoReplugsKeepMemoryFlat)
{
    // As a long-lived machine sees a device come and go, with a transfer
    // in flight at each unplug.
    const auto replug = [&] {
        auto device = std::make_unique<TestDevice>();
        device_ = device.get();
        pdo_ = bus_->PlugIn(std::move(device));
        const auto pipes = SelectPipes();
        std::vector<uint8_t> buffer(8);
        URB urb = Bulk(pipes[0].PipeHandle, buffer, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
        // The IRP points at this stack event and status block, so the wait below has to end before
        // the lambda returns.
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        IO_STATUS_BLOCK status{};
        PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, pdo_, nullptr, 0, nullptr, 0, TRUE,
                                                 &done, &status);
        IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = &urb;
        EXPECT_EQ(IoCallDriver(pdo_, irp), STATUS_PENDING);
        EXPECT_EQ(bus_->InFlight(pdo_), 1u);
        bus_->PullOut(pdo_);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(status.Status, STATUS_DEVICE_NOT_CONNECTED);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove), STATUS_SUCCESS);
    };
    // Warm-up rounds let containers and allocator caches reach their steady size, so the
    // measurement sees only what each further replug keeps.
    for (int i = 0; i < 20; ++i)
        replug();
    const size_t before = mallinfo2().uordblks;
    constexpr int rounds = 300;
    for (int i = 0; i < rounds; ++i)
        replug();
    const size_t after = mallinfo2().uordblks;
    // The limit is 300 × 64 = 19200 bytes, which leaves room for noise but not for a block kept
    // each round. The comparison avoids a wrapped unsigned difference when the heap has shrunk.
    EXPECT_LT(after > before ? after - before : 0, size_t{rounds} * 64) << "bytes kept by " << rounds << " replugs";
}

TEST_F(BusTest, APortNothingHoldsGoesWithTheUnplugSoTenThousandReplugsKeepMemoryFlat)
{
    // A device no driver took, and one whose driver let it go while it was
    // still plugged in: no removal comes after the unplug.
    const struct {
        const char *what;
        bool removedFirst;
    } cases[] = {{"never taken", false}, {"removed while present", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto replug = [&] {
            PDEVICE_OBJECT pdo = bus_->PlugIn(std::make_unique<TestDevice>());
            if (c.removedFirst) {
                EXPECT_EQ(machine().Pnp().SendRequest(pdo, kernel::PnpRequest::Remove), STATUS_SUCCESS);
            }
            bus_->PullOut(pdo);
            // The pointer serves only as a lookup key here, as the device object behind it is
            // already gone.
            EXPECT_EQ(bus_->device(pdo), nullptr) << "the port went with the unplug";
        };
        for (int i = 0; i < 20; ++i)
            replug();
        // Pool blocks are counted apart from the heap bytes, so a single device object left behind
        // shows up exactly.
        const size_t blocks = machine().pool().Outstanding().size();
        const size_t before = mallinfo2().uordblks;
        constexpr int rounds = 10000;
        for (int i = 0; i < rounds; ++i)
            replug();
        const size_t after = mallinfo2().uordblks;
        EXPECT_EQ(machine().pool().Outstanding().size(), blocks) << "no device object kept";
        // The limit is 80000 bytes, or 8 a round, less than even one small heap block lost per
        // replug would take.
        EXPECT_LT(after > before ? after - before : 0, size_t{rounds} * 8) << "bytes kept by " << rounds << " replugs";
    }
}

TEST_F(BusTest, CapabilitiesAndWaitWake)
{
    usb::PortOptions options;
    options.systemWake = PowerSystemSleeping3;
    options.deviceWake = PowerDeviceD2;
    PDEVICE_OBJECT waking = bus_->PlugIn(std::make_unique<TestDevice>(), options);
    ASSERT_EQ(machine().Pnp().SendRequest(waking, kernel::PnpRequest::QueryCapabilities), STATUS_SUCCESS);
    const DEVICE_CAPABILITIES caps = machine().Pnp().CapabilitiesOf(waking);
    EXPECT_EQ(caps.SystemWake, PowerSystemSleeping3);
    EXPECT_EQ(caps.DeviceWake, PowerDeviceD2);
    EXPECT_EQ(caps.DeviceState[PowerSystemWorking], PowerDeviceD0);

    struct Woken {
        int calls = 0;
        NTSTATUS status = 0;
    };
    // Running the scheduler lets the request reach the port before the caller looks. The IRP
    // returned may be used only while it still waits, so the caller that expects a refusal ignores
    // it.
    const auto request = [this](PDEVICE_OBJECT pdo, Woken &woken) {
        POWER_STATE s;
        s.SystemState = PowerSystemSleeping3;
        PIRP irp = nullptr;
        PoRequestPowerIrp(
            pdo, IRP_MN_WAIT_WAKE, s,
            [](PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK io) {
                ++static_cast<Woken *>(context)->calls;
                static_cast<Woken *>(context)->status = io->Status;
            },
            &woken, &irp);
        machine().scheduler().RunAll();
        return irp;
    };
    // The requests keep the addresses of these records as their context, so they must outlive the
    // callbacks.
    Woken woken, cancelled, refused;
    request(waking, woken);
    EXPECT_EQ(woken.calls, 0) << "waits for the wake";
    EXPECT_TRUE(machine().Power().TriggerWake(waking));
    EXPECT_EQ(woken.calls, 1);
    EXPECT_EQ(woken.status, STATUS_SUCCESS);
    EXPECT_FALSE(machine().Power().TriggerWake(waking)) << "nothing waits now";

    PIRP irp = request(waking, cancelled);
    EXPECT_TRUE(IoCancelIrp(irp));
    EXPECT_EQ(cancelled.status, STATUS_CANCELLED);

    // The fixture's port was plugged in with default options, which name no wake state, so its
    // request ends at once instead of waiting.
    request(pdo_, refused);
    EXPECT_EQ(refused.status, STATUS_NOT_SUPPORTED) << "a port without wake";
}

} // namespace
