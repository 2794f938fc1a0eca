// Isochronous IN on the bus's 1-ms frames, settings on a bandwidth budget,
// abort and reset of pipes, cancels, and the port's status and reset.

#include <gtest/gtest.h>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/wdm.h"
#include "platform/usb/bus.h"
#include "platform/usb/testing/test_device.h"

namespace {

using namespace std::chrono_literals;
using kernel::testing::KernelTest;
using usb::testing::TestDevice;

// A request to the port that the test sends and watches.
class Request {
public:
    // The code picks the operation and the argument travels in Argument1: a URB for a submit, a
    // pointer for the answer in a port status query, null for a port reset.
    Request(PDEVICE_OBJECT pdo, ULONG code, PVOID argument) : pdo_(pdo)
    {
        irp_ = IoAllocateIrp(pdo->StackSize, FALSE);
        KeInitializeEvent(&done_, NotificationEvent, FALSE);
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp_);
        next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
        next->Parameters.DeviceIoControl.IoControlCode = code;
        next->Parameters.Others.Argument1 = argument;
        // The completion routine gets the address of this object, so a Request must stay in place
        // and alive until the port has finished the IRP. The three TRUE flags ask for the call on
        // success, error and cancel alike.
        IoSetCompletionRoutine(irp_, Completed, this, TRUE, TRUE, TRUE);
    }
    ~Request() { IoFreeIrp(irp_); }

    // Good for one send per object: the stack location and the completion routine are set up once,
    // in the constructor.
    void Send() { IoCallDriver(pdo_, irp_); }
    bool Done() { return KeReadStateEvent(&done_) != 0; }
    NTSTATUS IrpStatus() const { return irp_->IoStatus.Status; }
    PIRP Irp() const { return irp_; }

private:
    static NTSTATUS Completed(PDEVICE_OBJECT, PIRP, PVOID context)
    {
        KeSetEvent(&static_cast<Request *>(context)->done_, 0, FALSE);
        // This status stops the I/O manager's completion work and leaves the IRP with the Request,
        // so its status can still be read afterwards and the destructor can free it.
        return STATUS_MORE_PROCESSING_REQUIRED;
    }

    PDEVICE_OBJECT pdo_;
    PIRP irp_;
    KEVENT done_;
};

class IsochronousTest : public KernelTest {
protected:
    static constexpr USHORT PacketBytes = 64;

    // With the manual scheduler, time moves when a test calls Advance, so each test decides which
    // bus frames pass between two checks.
    IsochronousTest() : KernelTest(kernel::SchedulerMode::Manual)
    {
        auto device = std::make_unique<TestDevice>();
        // Three alternate settings of one interface, which differ in the isochronous endpoint
        // 0x81: 0, 64 and 1000 bytes a packet. The interrupt endpoint 0x82 is the same in each.
        device->config_ = usb::testing::ConfigurationWithSettings(
            {{{0x81, 1, 0}, {0x82, 3, 8}}, {{0x81, 1, PacketBytes}, {0x82, 3, 8}}, {{0x81, 1, 1000}, {0x82, 3, 8}}});
        // The bus takes over the device below; this plain pointer lets the tests go on steering it
        // and holds as long as the bus keeps the device.
        device_ = device.get();
        usb::PortOptions options;
        // Lies between the settings: the 64 bytes of setting 1 fit into 600, the 1000 bytes of
        // setting 2 do not.
        options.isochronousBudget = 600;
        pdo_ = bus_->PlugIn(std::move(device), options);
        SelectConfiguration();
    }
    ~IsochronousTest() override
    {
        // The bus has to go while the machine still stands. Left to member destruction it would go
        // after EndMachine, since members die after this body has run.
        bus_.reset();
        EndMachine();
    }

    // For requests that the port finishes within the send. The Request dies on return, so one that
    // stayed pending would lose its IRP while the bus still held it; the expectation reports that
    // case.
    NTSTATUS SendNow(PURB urb)
    {
        Request r(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, urb);
        r.Send();
        EXPECT_TRUE(r.Done());
        return r.IrpStatus();
    }

    void SelectConfiguration()
    {
        auto *c = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(device_->config_.data());
        // Asks for interface 0 in alternate setting 0. The entry with a null descriptor ends the
        // list.
        USBD_INTERFACE_LIST_ENTRY list[2] = {{USBD_ParseConfigurationDescriptorEx(c, c, 0, 0, -1, -1, -1), nullptr},
                                             {nullptr, nullptr}};
        PURB urb = USBD_CreateConfigurationRequestEx(c, list);
        ASSERT_EQ(SendNow(urb), STATUS_SUCCESS);
        // The handle is copied out before the URB is freed; SelectSetting needs it for each change
        // of setting.
        handle_ = urb->UrbSelectConfiguration.ConfigurationHandle;
        ExFreePool(urb);
    }

    // Selects the setting; the pipes it has, or none when refused.
    std::vector<USBD_PIPE_INFORMATION> SelectSetting(UCHAR setting, USBD_STATUS *status = nullptr)
    {
        // URB_SELECT_INTERFACE already has room for one pipe, so one more USBD_PIPE_INFORMATION
        // makes room for the two endpoints. The vector's zeros also leave the interface number at
        // 0.
        std::vector<uint8_t> block(sizeof(URB_SELECT_INTERFACE) + sizeof(USBD_PIPE_INFORMATION));
        auto *urb = reinterpret_cast<PURB>(block.data());
        urb->UrbHeader.Function = URB_FUNCTION_SELECT_INTERFACE;
        urb->UrbHeader.Length = static_cast<USHORT>(block.size());
        urb->UrbSelectInterface.ConfigurationHandle = handle_;
        USBD_INTERFACE_INFORMATION &info = urb->UrbSelectInterface.Interface;
        info.Length = static_cast<USHORT>(GET_USBD_INTERFACE_SIZE(2));
        info.AlternateSetting = setting;
        info.NumberOfPipes = 2;
        const NTSTATUS s = SendNow(urb);
        // Handed out before the check below, so that a caller can see why a setting was refused.
        if (status != nullptr)
            *status = urb->UrbHeader.Status;
        if (!NT_SUCCESS(s))
            return {};
        // Copies both pipes, since the URB they lie in dies with this call.
        return {info.Pipes, info.Pipes + 2};
    }

    // An isochronous URB together with its data buffer. The URB points into data, and moving the
    // vectors keeps that pointer good; a copy would still point at the first object's buffer.
    struct Iso {
        std::vector<uint8_t> block;
        std::vector<uint8_t> data;
        PURB Urb() { return reinterpret_cast<PURB>(block.data()); }
        URB_ISOCH_TRANSFER &R() { return Urb()->UrbIsochronousTransfer; }
    };
    // Builds an IN transfer of full-size packets laid end to end: with 4 packets the offsets are
    // 0, 64, 128 and 192 in a buffer of 256 bytes.
    static Iso MakeIso(USBD_PIPE_HANDLE pipe, ULONG packets)
    {
        Iso t;
        t.block.resize(GET_ISO_URB_SIZE(packets));
        t.data.resize(packets * PacketBytes);
        URB_ISOCH_TRANSFER &r = t.R();
        r.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
        r.Hdr.Length = static_cast<USHORT>(t.block.size());
        r.PipeHandle = pipe;
        // With the ASAP flag the bus picks the first frame and writes it to StartFrame, which the
        // tests read back.
        r.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_START_ISO_TRANSFER_ASAP;
        r.TransferBuffer = t.data.data();
        r.TransferBufferLength = static_cast<ULONG>(t.data.size());
        r.NumberOfPackets = packets;
        for (ULONG i = 0; i < packets; ++i)
            r.IsoPacket[i].Offset = i * PacketBytes;
        return t;
    }

    // A bus frame lasts one millisecond, so this is also the number of frames that go by.
    void Advance(int ms) { machine().clock().Advance(std::chrono::milliseconds(ms)); }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    TestDevice *device_;
    PDEVICE_OBJECT pdo_;
    USBD_CONFIGURATION_HANDLE handle_ = nullptr;
};

// At 5 ms the first transfer gets frames 6 to 9 and the second 10 and 11. A frame's packet counts
// once the frame is over, so the first transfer ends at 10 ms and the second at 12 ms.
TEST_F(IsochronousTest, OnePacketAFrameCompletingWhenTheLastFrameHasPassed)
{
    const auto pipes = SelectSetting(1);
    ASSERT_EQ(pipes.size(), 2u);
    EXPECT_EQ(bus_->AlternateSetting(pdo_, 0), 1);
    Advance(5);
    Iso a = MakeIso(pipes[0].PipeHandle, 4);
    Iso b = MakeIso(pipes[0].PipeHandle, 2);
    Request ra(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, a.Urb());
    Request rb(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, b.Urb());
    ra.Send();
    rb.Send();
    EXPECT_EQ(a.R().StartFrame, 6u) << "the next frame";
    EXPECT_EQ(b.R().StartFrame, 10u) << "right after the first";
    Advance(4);
    EXPECT_FALSE(ra.Done()) << "frame 9 has not passed yet";
    Advance(1);
    ASSERT_TRUE(ra.Done());
    // Frame 10 has begun but not passed, so the shorter length reaches both packets of the second
    // transfer and none of the first.
    device_->isoLength = 10;
    EXPECT_EQ(ra.IrpStatus(), STATUS_SUCCESS);
    EXPECT_EQ(a.R().ErrorCount, 0u);
    for (ULONG i = 0; i < 4; ++i) {
        EXPECT_EQ(a.R().IsoPacket[i].Length, PacketBytes);
        EXPECT_EQ(a.R().IsoPacket[i].Status, USBD_STATUS_SUCCESS);
        EXPECT_EQ(a.data[i * PacketBytes], 6 + i) << "the packet of frame " << 6 + i;
    }
    Advance(2);
    ASSERT_TRUE(rb.Done());
    EXPECT_EQ(b.R().IsoPacket[0].Length, 10u);
    EXPECT_EQ(b.R().IsoPacket[0].Status, USBD_STATUS_ISO_SHORT_PACKET) << "short packets carry status 9";
    // Six packets are the 4 full and the 2 short ones, and the bytes come to 4 * 64 + 2 * 10 =
    // 276.
    const auto stats = bus_->isochronousStatistics(pdo_);
    EXPECT_EQ(stats.packets, 6u);
    EXPECT_EQ(stats.shortPackets, 2u);
    EXPECT_EQ(stats.lostFrames, 0u);
    EXPECT_EQ(stats.bytes, 4u * PacketBytes + 20u);
}

// The first transfer takes frames 1 and 2. The pipe goes on streaming after it, so later frames
// count as lost until a transfer is posted or the pipe is aborted.
TEST_F(IsochronousTest, FramesWithoutATransferLoseTheirPacketsUntilThePipeIsAborted)
{
    const auto pipes = SelectSetting(1);
    Iso a = MakeIso(pipes[0].PipeHandle, 2);
    Request ra(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, a.Urb());
    ra.Send();
    Advance(10);
    ASSERT_TRUE(ra.Done());
    EXPECT_EQ(bus_->isochronousStatistics(pdo_).lostFrames, 7u) << "frames 3 to 9 passed with nothing posted";
    Iso b = MakeIso(pipes[0].PipeHandle, 1);
    Request rb(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, b.Urb());
    rb.Send();
    // A streaming pipe goes on with the frame now running, where a first transfer waits for the
    // next one.
    EXPECT_EQ(b.R().StartFrame, 10u);
    // The device saw every frame in order, lost ones too.
    const auto frames = device_->IsoFrames();
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], i + 1);

    URB abort{};
    abort.UrbHeader.Function = URB_FUNCTION_ABORT_PIPE;
    abort.UrbHeader.Length = sizeof(URB_PIPE_REQUEST);
    abort.UrbPipeRequest.PipeHandle = pipes[0].PipeHandle;
    EXPECT_EQ(SendNow(&abort), STATUS_SUCCESS);
    ASSERT_TRUE(rb.Done());
    EXPECT_EQ(rb.IrpStatus(), STATUS_CANCELLED);
    EXPECT_EQ(b.R().Hdr.Status, USBD_STATUS_CANCELED);
    Advance(20);
    EXPECT_EQ(bus_->isochronousStatistics(pdo_).lostFrames, 7u) << "an aborted pipe does not stream";
}

// The faults are used up in the order of injection, one a transfer: the first fails some packets,
// the second all, the third stalls.
TEST_F(IsochronousTest, PacketFaultsStallsAndCancels)
{
    const auto pipes = SelectSetting(1);
    usb::Fault some;
    some.action = usb::Fault::Action::FailPackets;
    // Bit i stands for packet i, so packets 0 and 2 fail, which gives the error count of 2 below.
    some.packets = 0b0101;
    some.usbdStatus = USBD_STATUS_DEV_NOT_RESPONDING;
    some.function = URB_FUNCTION_ISOCH_TRANSFER;
    bus_->InjectFault(pdo_, some);
    usb::Fault all = some;
    all.packets = ~uint64_t{0};
    bus_->InjectFault(pdo_, all);
    usb::Fault stall;
    stall.action = usb::Fault::Action::Stall;
    stall.function = URB_FUNCTION_ISOCH_TRANSFER;
    bus_->InjectFault(pdo_, stall);

    Iso a = MakeIso(pipes[0].PipeHandle, 4);
    Iso b = MakeIso(pipes[0].PipeHandle, 4);
    Iso c = MakeIso(pipes[0].PipeHandle, 4);
    Request ra(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, a.Urb());
    Request rb(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, b.Urb());
    Request rc(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, c.Urb());
    ra.Send();
    rb.Send();
    rc.Send();
    ASSERT_TRUE(rc.Done()) << "a stall answers at once";
    EXPECT_EQ(c.R().Hdr.Status, USBD_STATUS_STALL_PID);
    // The two live transfers take frames 1 to 4 and 5 to 8, so ten milliseconds finish both.
    Advance(10);
    ASSERT_TRUE(ra.Done() && rb.Done());
    EXPECT_EQ(ra.IrpStatus(), STATUS_SUCCESS);
    EXPECT_EQ(a.R().ErrorCount, 2u);
    EXPECT_LT(a.R().IsoPacket[0].Status, 0);
    EXPECT_EQ(a.R().IsoPacket[0].Length, 0u);
    EXPECT_EQ(a.R().IsoPacket[1].Status, USBD_STATUS_SUCCESS);
    EXPECT_EQ(rb.IrpStatus(), STATUS_UNSUCCESSFUL) << "every packet failed";
    EXPECT_EQ(b.R().Hdr.Status, USBD_STATUS_ISOCH_REQUEST_FAILED);
    EXPECT_EQ(b.R().ErrorCount, 4u);

    // The stall halted the endpoint: an abort leaves it halted, a reset
    // clears it.
    URB pipeRequest{};
    pipeRequest.UrbHeader.Length = sizeof(URB_PIPE_REQUEST);
    pipeRequest.UrbPipeRequest.PipeHandle = pipes[0].PipeHandle;
    // Each round first shows that the endpoint is still halted, then sends its request. The second
    // round thus proves that the abort did not clear the halt.
    for (const USHORT function : {URB_FUNCTION_ABORT_PIPE, URB_FUNCTION_RESET_PIPE}) {
        Iso halted = MakeIso(pipes[0].PipeHandle, 4);
        Request rh(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, halted.Urb());
        rh.Send();
        ASSERT_TRUE(rh.Done()) << "a halted endpoint answers at once";
        EXPECT_EQ(halted.R().Hdr.Status, USBD_STATUS_STALL_PID);
        pipeRequest.UrbHeader.Function = function;
        EXPECT_EQ(SendNow(&pipeRequest), STATUS_SUCCESS);
    }

    // That this transfer stays pending shows that the reset cleared the halt. It is cancelled
    // after two milliseconds, with most of its 8 packets still to come.
    Iso d = MakeIso(pipes[0].PipeHandle, 8);
    Request rd(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, d.Urb());
    rd.Send();
    Advance(2);
    EXPECT_TRUE(IoCancelIrp(rd.Irp()));
    ASSERT_TRUE(rd.Done());
    EXPECT_EQ(rd.IrpStatus(), STATUS_CANCELLED);
}

TEST_F(IsochronousTest, SettingsAreRefusedOverTheBudgetAndBadTransfersAreRefused)
{
    USBD_STATUS status = 0;
    EXPECT_TRUE(SelectSetting(2, &status).empty());
    EXPECT_EQ(status, USBD_STATUS_NO_BANDWIDTH);
    EXPECT_EQ(bus_->AlternateSetting(pdo_, 0), 0) << "the former setting stays";
    const auto pipes = SelectSetting(1);
    ASSERT_EQ(pipes.size(), 2u);
    EXPECT_EQ(pipes[0].MaximumPacketSize, PacketBytes);

    struct Case {
        const char *what;
        std::function<void(Iso &)> spoil;
    };
    // Each case spoils one field of a transfer that is otherwise valid, so the refusal can be put
    // down to that field. With 200 as its second offset, the offsets run 0, 200, 128, 192 and fall
    // back at the third packet.
    const Case cases[] = {
        {"no packets", [](Iso &t) { t.R().NumberOfPackets = 0; }},
        {"a block too short for its packets", [](Iso &t) { t.R().Hdr.Length -= sizeof(USBD_ISO_PACKET_DESCRIPTOR); }},
        {"offsets going back", [](Iso &t) { t.R().IsoPacket[1].Offset = 200; }},
        {"an interrupt pipe", [&](Iso &t) { t.R().PipeHandle = pipes[1].PipeHandle; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Iso t = MakeIso(pipes[0].PipeHandle, 4);
        c.spoil(t);
        EXPECT_EQ(SendNow(t.Urb()), STATUS_INVALID_PARAMETER);
    }
}

TEST_F(IsochronousTest, PortStatusResetAndDisconnect)
{
    // A function driver above holds the port past the unplug.
    kernel::testing::ScriptedDriver function("function");
    PDEVICE_OBJECT above = function.AddDevice(kernel::testing::ScriptedDriver::PassDown, pdo_);
    ULONG status = 0;
    // The port writes its flags through the pointer into status, so each call renews the value
    // that the next expectation reads.
    auto portStatus = [&] {
        Request r(pdo_, IOCTL_INTERNAL_USB_GET_PORT_STATUS, &status);
        r.Send();
        return r.IrpStatus();
    };
    ASSERT_EQ(portStatus(), STATUS_SUCCESS);
    EXPECT_EQ(status, USBD_PORT_CONNECTED | USBD_PORT_ENABLED);
    bus_->DisablePort(pdo_);
    ASSERT_EQ(portStatus(), STATUS_SUCCESS);
    EXPECT_EQ(status, USBD_PORT_CONNECTED);
    EXPECT_TRUE(SelectSetting(1).empty()) << "a disabled port carries nothing";
    // The reset brings the disabled port back: the same setting that was refused above can be
    // selected after it, with the old configuration handle.
    Request reset(pdo_, IOCTL_INTERNAL_USB_RESET_PORT, nullptr);
    reset.Send();
    EXPECT_EQ(reset.IrpStatus(), STATUS_SUCCESS);
    EXPECT_EQ(bus_->PortResets(pdo_), 1u);
    EXPECT_FALSE(SelectSetting(1).empty());

    // After the unplug a status query still succeeds and reports no flags, while a reset fails.
    bus_->PullOut(pdo_);
    ASSERT_EQ(portStatus(), STATUS_SUCCESS);
    EXPECT_EQ(status, 0u);
    Request again(pdo_, IOCTL_INTERNAL_USB_RESET_PORT, nullptr);
    again.Send();
    EXPECT_EQ(again.IrpStatus(), STATUS_DEVICE_NOT_CONNECTED);
    function.RemoveDevice(above);
}

// The device has no answer queued, so the read stays pending until it is cancelled.
TEST_F(IsochronousTest, ABulkTransferCanBeCancelled)
{
    device_->config_ = usb::testing::Configuration({{0x81, 2, 64}});
    SelectConfiguration();
    auto *c = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(device_->config_.data());
    USBD_INTERFACE_LIST_ENTRY list[2] = {{USBD_ParseConfigurationDescriptorEx(c, c, 0, 0, -1, -1, -1), nullptr},
                                         {nullptr, nullptr}};
    // This selection is made here and not through the helper because the pipe handle is read from
    // the URB, which the list entry's Interface points into. The URB can be freed once the handle
    // has been copied into the transfer.
    PURB select = USBD_CreateConfigurationRequestEx(c, list);
    ASSERT_EQ(SendNow(select), STATUS_SUCCESS);
    std::vector<uint8_t> buffer(64);
    URB urb{};
    UsbBuildInterruptOrBulkTransferRequest(&urb, sizeof(URB_BULK_OR_INTERRUPT_TRANSFER),
                                           list[0].Interface->Pipes[0].PipeHandle, buffer.data(), nullptr, 64,
                                           USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK, nullptr);
    ExFreePool(select);
    Request r(pdo_, IOCTL_INTERNAL_USB_SUBMIT_URB, &urb);
    r.Send();
    EXPECT_FALSE(r.Done());
    EXPECT_TRUE(IoCancelIrp(r.Irp()));
    ASSERT_TRUE(r.Done());
    EXPECT_EQ(r.IrpStatus(), STATUS_CANCELLED);
    EXPECT_EQ(urb.UrbHeader.Status, USBD_STATUS_CANCELED);
    // An answer that comes after the cancel must not find the transfer again; nothing may be left
    // in flight.
    device_->QueueAnswer({1});
    EXPECT_EQ(bus_->InFlight(pdo_), 0u);
}

} // namespace
