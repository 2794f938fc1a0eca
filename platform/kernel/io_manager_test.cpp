// The I/O manager's front end: opening by interface path as a process, the
// requests each call sends, buffers, and the file's and device's lifetimes.

#include <gtest/gtest.h>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/value.h"

namespace {

using kernel::testing::KernelTest;
using kernel::testing::ScriptedDriver;

constexpr GUID TestInterface = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Builds a two-device stack, a physical device with a function device above it, and a client
// process. The interface is registered but left disabled, so a test that opens the device has to
// enable it first.
class IoManagerTest : public KernelTest {
protected:
    IoManagerTest()
    {
        // Only has to exist under the function device: Dispatch completes what it gets and passes
        // nothing down, so log_ shows just what the top of the stack received.
        physical_ = driver_.AddPhysicalDevice(
            [](PDEVICE_OBJECT, PIRP irp) { return ScriptedDriver::Complete(irp, STATUS_SUCCESS); },
            "TEST\\VID_1234&PID_0001\\7");
        // Direct I/O makes the manager describe buffers with a memory descriptor list, which the
        // read and write cases below rely on.
        function_ = driver_.AddDevice([this](PDEVICE_OBJECT device, PIRP irp) { return Dispatch(device, irp); },
                                      physical_, DO_DIRECT_IO);
        EXPECT_EQ(IoRegisterDeviceInterface(physical_, &TestInterface, nullptr, &link_), STATUS_SUCCESS);
        process_ = machine().CreateProcess("client");
    }
    // The registration allocated the link's buffer, and the fixture owns it.
    ~IoManagerTest() override { RtlFreeUnicodeString(&link_); }

    NTSTATUS Dispatch(PDEVICE_OBJECT, PIRP irp)
    {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        log_.push_back(stack->MajorFunction);
        switch (stack->MajorFunction) {
        case IRP_MJ_CREATE:
            // Length counts bytes, and the string wants 16-bit characters.
            openedName_.assign(stack->FileObject->FileName.Buffer, stack->FileObject->FileName.Length / 2);
            opener_ = IoGetCurrentProcess();
            return ScriptedDriver::Complete(irp, createStatus_);
        case IRP_MJ_READ:
            if (hold_) {
                // A driver that returns STATUS_PENDING has to mark the packet first. The test then
                // owns held_ and must complete it, or the wait for the read does not end.
                IoMarkIrpPending(irp);
                held_ = irp;
                return STATUS_PENDING;
            }
            // A read of no bytes arrives without a list.
            if (irp->MdlAddress == nullptr)
                return ScriptedDriver::Complete(irp, STATUS_SUCCESS, 0);
            std::memset(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority), 'r',
                        MmGetMdlByteCount(irp->MdlAddress));
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS, MmGetMdlByteCount(irp->MdlAddress));
        case IRP_MJ_WRITE:
            // Unlike the read case this expects a list, so tests must write at least one byte.
            written_.assign(static_cast<char *>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority)),
                            MmGetMdlByteCount(irp->MdlAddress));
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS, written_.size());
        default: return ScriptedDriver::Complete(irp, STATUS_SUCCESS);
        }
    }

    std::u16string Path(const char16_t *rest) const
    {
        // Needs an enabled interface: with an empty list, at(0) throws.
        return registry::ToUtf16(machine_->Interfaces().Paths(TestInterface).at(0)) + rest;
    }

    ScriptedDriver driver_{"iotest"};
    PDEVICE_OBJECT physical_;
    PDEVICE_OBJECT function_;
    UNICODE_STRING link_{};
    PEPROCESS process_;
    std::vector<UCHAR> log_;
    std::u16string openedName_;
    PEPROCESS opener_ = nullptr;
    // Set before Open to make the driver refuse CREATE.
    NTSTATUS createStatus_ = STATUS_SUCCESS;
    bool hold_ = false;
    PIRP held_ = nullptr;
    std::string written_;
};

TEST_F(IoManagerTest, OnlyEnabledInterfacesAreListedAndOpened)
{
    const std::string link(registry::ToUtf8(std::u16string_view(link_.Buffer, link_.Length / 2)));
    // The instance path "TEST\VID_1234&PID_0001\7" has its backslashes turned into "#", and the
    // class follows in braces; its last eight bytes, 1 to 8, read 0102-030405060708.
    EXPECT_EQ(link, "\\??\\TEST#VID_1234&PID_0001#7#{12345678-1234-5678-0102-030405060708}");
    EXPECT_TRUE(machine().Interfaces().Paths(TestInterface).empty());
    // The path is spelled right, but a disabled interface does not resolve, and the lookup by
    // device name does not know it either.
    EXPECT_EQ(machine()
                  .Io()
                  .Open(process_, u"\\\\?\\TEST#VID_1234&PID_0001#7#{12345678-1234-5678-0102-030405060708}\\0")
                  .status,
              STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(IoSetDeviceInterfaceState(&link_, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(machine().Interfaces().Paths(TestInterface),
              std::vector<std::string>{"\\\\?\\TEST#VID_1234&PID_0001#7#{12345678-1234-5678-0102-030405060708}"});
    UNICODE_STRING again{};
    EXPECT_EQ(IoRegisterDeviceInterface(physical_, &TestInterface, nullptr, &again), STATUS_SUCCESS);
    EXPECT_EQ(RtlCompareUnicodeString(&again, &link_, FALSE), 0) << "the same link";
    RtlFreeUnicodeString(&again);
    // Registering again neither added a second entry nor disabled the first.
    EXPECT_EQ(machine().Interfaces().Paths(TestInterface).size(), 1u);
}

TEST_F(IoManagerTest, EachCallSendsItsRequestsAsTheProcess)
{
    IoSetDeviceInterfaceState(&link_, TRUE);
    const auto opened = machine().Io().Open(process_, Path(u"\\pipe3"));
    ASSERT_EQ(opened.status, STATUS_SUCCESS);
    EXPECT_EQ(openedName_, u"\\pipe3") << "the name behind the interface path";
    EXPECT_EQ(opener_, process_);
    // The open file holds one reference to the top device.
    EXPECT_EQ(function_->ReferenceCount, 1);

    std::vector<uint8_t> buffer(5);
    const auto read = machine().Io().ReadInto(process_, opened.handle, buffer);
    EXPECT_EQ(read.status, STATUS_SUCCESS);
    EXPECT_EQ(read.information, 5u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "rrrrr") << "through a memory descriptor list";
    // An empty buffer still sends a READ, which accounts for the second one in the log below.
    EXPECT_EQ(machine().Io().ReadInto(process_, opened.handle, {}).information, 0u) << "no list for no bytes";
    const std::string data = "hello";
    EXPECT_EQ(
        machine().Io().Write(process_, opened.handle, {reinterpret_cast<const uint8_t *>(data.data()), 5}).information,
        5u);
    EXPECT_EQ(written_, "hello");

    const PEPROCESS other = machine().CreateProcess("other");
    // The handle's number is right, but the table is keyed by process as well.
    EXPECT_EQ(machine().Io().ReadInto(other, opened.handle, buffer).status, STATUS_INVALID_HANDLE) << "not its handle";
    EXPECT_EQ(machine().Io().Close(process_, opened.handle), STATUS_SUCCESS);
    EXPECT_EQ(machine().Io().Close(process_, opened.handle), STATUS_INVALID_HANDLE);
    // The other process's read and the second Close are missing here: both fail at the handle
    // lookup, before a packet is made.
    EXPECT_EQ(log_, (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_READ, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_CLEANUP,
                                        IRP_MJ_CLOSE}));
    EXPECT_EQ(function_->ReferenceCount, 0);
}

TEST_F(IoManagerTest, AFailedOpenLeavesNoFileBehind)
{
    IoSetDeviceInterfaceState(&link_, TRUE);
    createStatus_ = STATUS_DEVICE_BUSY;
    EXPECT_EQ(machine().Io().Open(process_, Path(u"\\0")).status, STATUS_DEVICE_BUSY);
    // The reference that Open took before sending CREATE has been given back.
    EXPECT_EQ(function_->ReferenceCount, 0);
    EXPECT_EQ(machine().Io().OpenHandles(), 0u);
    EXPECT_EQ(log_, std::vector<UCHAR>{IRP_MJ_CREATE}) << "no cleanup or close for a file never opened";
}

TEST_F(IoManagerTest, CloseWaitsForTheFilesLastRequestAndTheDeviceForItsLastFile)
{
    IoSetDeviceInterfaceState(&link_, TRUE);
    const auto opened = machine().Io().Open(process_, Path(u"\\0"));
    // Dispatch holds back reads alone, so the CLEANUP and CLOSE that follow still complete at
    // once.
    hold_ = true;
    std::vector<uint8_t> buffer(4);
    NTSTATUS status;
    auto pending = machine().Io().StartRead(process_, opened.handle, buffer, status);
    ASSERT_TRUE(pending);
    ASSERT_NE(held_, nullptr);
    EXPECT_FALSE(pending->Done());
    // The file has two references here, the handle's and the read's. Close sends CLEANUP and drops
    // the first, and the second keeps the file open.
    EXPECT_EQ(machine().Io().Close(process_, opened.handle), STATUS_SUCCESS);
    EXPECT_EQ(log_.back(), IRP_MJ_CLEANUP) << "CLOSE waits for the read";

    // The device goes from its stack, but stays until the file's close.
    driver_.RemoveDevice(function_);
    // Completion fills the status block and sets the event, but sends no CLOSE yet; that takes the
    // reference which Wait drops in Finish.
    ScriptedDriver::Complete(held_, STATUS_CANCELLED);
    EXPECT_EQ(pending->Wait().status, STATUS_CANCELLED);
    // Wait has finished the request already, so the destructor has nothing to wait for.
    pending.reset();
    EXPECT_EQ(log_.back(), IRP_MJ_CLOSE);
}

TEST_F(IoManagerTest, CancellingAPendingRequestCallsItsCancelRoutine)
{
    IoSetDeviceInterfaceState(&link_, TRUE);
    const auto opened = machine().Io().Open(process_, Path(u"\\0"));
    hold_ = true;
    std::vector<uint8_t> buffer(4);
    NTSTATUS status;
    auto pending = machine().Io().StartRead(process_, opened.handle, buffer, status);
    // The failed attempt still leaves the packet's Cancel flag set, but the read stays pending and
    // can be cancelled again once a routine is there.
    EXPECT_FALSE(pending->Cancel()) << "no cancel routine set";
    IoSetCancelRoutine(held_, [](PDEVICE_OBJECT, PIRP irp) {
        // IoCancelIrp calls the routine with the cancel lock held and the old level stored in the
        // packet, so the routine must release it, here before completing.
        IoReleaseCancelSpinLock(irp->CancelIrql);
        ScriptedDriver::Complete(irp, STATUS_CANCELLED);
    });
    EXPECT_TRUE(pending->Cancel());
    // The routine completed the packet inside Cancel, so this wait returns at once.
    EXPECT_EQ(pending->Wait().status, STATUS_CANCELLED);
    machine().Io().Close(process_, opened.handle);
}

} // namespace
