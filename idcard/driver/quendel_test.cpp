// The reader driver as the platform runs it: loaded from its library, added
// above a simulated USB device, started, opened through its interface by
// simulated processes, read and written, stopped, removed and powered.

#include <gtest/gtest.h>

#include "idcard/driver/dbgtrace.h"
#include "idcard/driver/mxr18dev.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/registry/value.h"
#include "platform/services/testing/driver_rig.h"
#include "platform/usb/bus.h"
#include "platform/usb/testing/test_device.h"

namespace {

using namespace std::chrono_literals;
using kernel::PnpRequest;
using services::testing::DriverRig;
using usb::testing::TestDevice;

// The driver is loaded under the service name Quendel, so this is the Parameters key below the
// registry path that its DriverEntry receives.
constexpr std::string_view Parameters = "Machine\\System\\CurrentControlSet\\Services\\Quendel\\Parameters";

// Fixture that drives the real driver library through the simulated machine. Add loads the driver
// if needed and puts it above a test device, StartReader also starts it, and Open, Write and
// StartRead then act as a process would. Handles that a test leaves open are closed at the end.
class QuendelTest : public DriverRig {
protected:
    // The key starts without a value, so a test that sets none runs the driver at its default
    // debug setting.
    QuendelTest() { machine().Registry().CreateKey(Parameters); }
    // An open handle can keep a removal waiting, so the handles go before the rig is taken down.
    // The loop calls the machine's Close directly because the fixture's own Close erases from
    // open_, which would upset the iteration.
    ~QuendelTest() override
    {
        for (const auto &[process, handle] : open_)
            machine().Io().Close(process, handle);
        EndRig();
    }

    // DriverEntry reads the setting, so this has to come before the call that loads the driver; a
    // later change has no effect until the next load.
    void SetDebugSetting(registry::Value value) { machine().Registry().SetValue(Parameters, "DebugSetting", value); }

    void Load() { DriverRig::Load("Quendel", QUENDEL_LIBRARY); }

    // Loads the driver, plugs the device and adds the driver above it.
    NTSTATUS Add(std::unique_ptr<TestDevice> device = std::make_unique<TestDevice>(), usb::PortOptions port = {})
    {
        // A driver that is already loaded is used again, which lets one test add several devices
        // in turn.
        if (driver_ == nullptr)
            Load();
        // Taken before the move hands the device over; from then on this is a borrowed pointer.
        device_ = device.get();
        const NTSTATUS status = DriverRig::Add(std::move(device), port);
        // Points into the device object's own extension, so it must not be used once the device
        // has been removed.
        ext_ = fdo_ != nullptr ? static_cast<ReaderDeviceExtension *>(fdo_->DeviceExtension) : nullptr;
        return status;
    }
    // The status is that of the start request, which is where the driver reads and checks the
    // descriptors.
    NTSTATUS StartReader(std::unique_ptr<TestDevice> device = std::make_unique<TestDevice>(),
                         usb::PortOptions port = {})
    {
        Add(std::move(device), port);
        return Pnp(PnpRequest::Start);
    }
    // Forms the name a process would open: the enabled interface's path with the pipe name behind
    // it. With no interface enabled it gives a path that names nothing, so an open ends in
    // STATUS_OBJECT_NAME_NOT_FOUND.
    std::u16string Path(std::u16string_view name) const
    {
        const auto paths = machine_->Interfaces().Paths(ReaderDeviceInterface);
        return paths.empty() ? std::u16string(u"\\\\?\\none") : registry::ToUtf16(paths.front()) + std::u16string(name);
    }
    kernel::IoManager::OpenResult Open(PEPROCESS process, std::u16string_view name)
    {
        const auto result = machine().Io().Open(process, Path(name));
        // A refused open leaves no handle to close later.
        if (NT_SUCCESS(result.status))
            open_.emplace_back(process, result.handle);
        return result;
    }
    NTSTATUS Close(PEPROCESS process, kernel::Handle handle)
    {
        // Forgotten first, so the destructor does not close the handle a second time.
        std::erase(open_, std::pair{process, handle});
        return machine().Io().Close(process, handle);
    }
    kernel::IoResult Write(PEPROCESS process, kernel::Handle handle, const std::vector<uint8_t> &bytes)
    {
        return machine().Io().Write(process, handle, bytes);
    }
    // The request may still be pending on return, and its outcome comes from Wait. The tests
    // declare the buffer before the request, so it outlives it.
    std::unique_ptr<kernel::PendingIo> StartRead(PEPROCESS process, kernel::Handle handle, std::vector<uint8_t> &buffer)
    {
        NTSTATUS status;
        return machine().Io().StartRead(process, handle, buffer, status);
    }
    // An idle device stands at 1, its own reference. On a current platform each open handle adds
    // one, and removal waits until the others are gone.
    LONG RemoveLockCount() const { return ext_->RemLock.Count; }

    TestDevice *device_ = nullptr;
    ReaderDeviceExtension *ext_ = nullptr;
    // Handles still to be closed, each with the process that opened it.
    std::vector<std::pair<PEPROCESS, kernel::Handle>> open_;
    // The base class is built before this initializer runs, so the machine is there to make
    // processes.
    PEPROCESS desk_ = machine().CreateProcess("desk");
    PEPROCESS other_ = machine().CreateProcess("other");
};

// The name may hold letters before and after the number, and of several runs of digits the last
// one counts: "\a1b22" gives 22, not 1 or 122. Without a digit the result is -1. A number too
// large stops at 0x7FFFFFFF instead of wrapping, while leading zeros do no harm however many there
// are.
TEST(ParsePipeNumber, TheLastRunOfDigitsIsThePipe)
{
    const struct {
        std::u16string name;
        LONG pipe;
    } cases[] = {
        {u"\\0", 0},
        {u"\\12", 12},
        {u"\\pipe3x", 3},
        {u"\\a1b22", 22},
        {u"\\02", 2},
        {u"\\pipe", -1},
        {u"", -1},
        {u"\\", -1},
        {u"7", 7},
        {u"\\0000000000000000000005", 5},
        {u"\\99999999999", 0x7FFFFFFF},
    };
    for (const auto &c : cases) {
        // Lengths are in bytes, two for each UTF-16 unit: "\12" has three units and gives 6. No
        // terminator is counted.
        UNICODE_STRING name{static_cast<USHORT>(c.name.size() * 2), static_cast<USHORT>(c.name.size() * 2),
                            const_cast<PWSTR>(c.name.data())};
        EXPECT_EQ(ParsePipeNumber(&name), c.pipe) << registry::ToUtf8(c.name);
    }
}

// With three endpoints the valid indexes are 0 to 2. The first one past the end and a negative one
// must both be refused before anything is allocated.
TEST(USBDevEPAsyncRW, AnEndpointPastTheTableSendsNothing)
{
    // No driver is loaded here; the machine supplies the pool that is looked at afterwards for
    // anything left allocated.
    kernel::Machine machine;
    USBDevRecord record{};
    record.NumEP = 3;
    MDL mdl{};
    EXPECT_EQ(USBDevEPASyncRead(&record, 3, nullptr, &mdl, 8, nullptr, nullptr, nullptr, nullptr),
              STATUS_INTERNAL_ERROR);
    EXPECT_EQ(USBDevEPASyncRead(&record, -1, nullptr, &mdl, 8, nullptr, nullptr, nullptr, nullptr),
              STATUS_INTERNAL_ERROR);
    EXPECT_EQ(machine.pool().DescribeOutstanding(), "") << "no URB, no packet";
}

// The endpoints are kept in descriptor order, and that position is the pipe number a process later
// opens: 0 is IN, 1 is OUT and 2 is the interrupt endpoint.
TEST_F(QuendelTest, StartReadsTheDescriptorsAndKeepsTheEndpoints)
{
    // Level 3 lets the Info lines through that are checked below; the default level 1 would hide
    // them.
    SetDebugSetting(registry::Value::String(u"0-99.3"));
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    EXPECT_EQ(ext_->VendorId, 0x0B97);
    EXPECT_EQ(ext_->ProductId, 0x7762);
    EXPECT_EQ(USBDevGetNumEP(&ext_->Usb), 3u);
    EXPECT_EQ(ext_->Usb.EPs[0].Direction, USBDEV_EP_IN);
    EXPECT_EQ(ext_->Usb.EPs[1].Direction, USBDEV_EP_OUT);
    EXPECT_EQ(ext_->Usb.EPs[2].Type, USBDEV_EP_INT);
    EXPECT_EQ(machine().Interfaces().Paths(ReaderDeviceInterface).size(), 1u) << "enabled at start";
    EXPECT_TRUE(machine().Trace().contains("[MXR18Dev:Info] MXR18DevStartDev[0B97:7762] has 3 endpoint(s)"));
    EXPECT_TRUE(machine().Trace().contains("[2] type(USBDEV_EP_INT) maxPktSize(8) maxTRxSize(4096)"));
    EXPECT_TRUE(machine().Trace().contains("MXR18 Driver built on ["));
    EXPECT_TRUE(machine().Trace().contains("[Generic Version 1.8] loaded @_@"));

    // Started again after a stop: one copy of the configuration.
    EXPECT_EQ(Pnp(PnpRequest::QueryStop), STATUS_SUCCESS);
    EXPECT_EQ(Pnp(PnpRequest::Stop), STATUS_SUCCESS);
    EXPECT_EQ(Pnp(PnpRequest::Start), STATUS_SUCCESS);
}

// Each case loads the driver afresh and checks the banner, then adds a device to see whether the
// level really took effect. A value that cannot be read must give the default and never stop the
// load.
TEST_F(QuendelTest, DebugSettingFromTheRegistryOrTheDefault)
{
    const struct {
        const char *name;
        std::optional<registry::Value> value;
        const char *banner;
        // Whether an Info line of the device unit shows up while the device is added.
        bool infoLines;
    } cases[] = {
        {"missing", std::nullopt, "DrvCfgQuery[DebugSetting] failed(0xC0000034) => Debug Level Set to [0-99.1]", false},
        {"everything", registry::Value::String(u"0-99.3"), "DriverEntry: Debug Level Set to [0-99.3]", true},
        {"the device unit only", registry::Value::String(u"6.3"), "Debug Level Set to [6.3]", true},
        {"a number", registry::Value::Dword(3), "failed(0xC0000024) => Debug Level Set to [0-99.1]", false},
        {"too long", registry::Value::String(std::u16string(256, u'3')),
         "failed(0xC0000023) => Debug Level Set to [0-99.1]", false},
        {"the longest", registry::Value::String(u"6.3" + std::u16string(252, u',')), "Debug Level Set to [6.3,,,",
         true},
        {"no terminator room", registry::Value{registry::RegSz, {'6'}}, "failed(0xC0000024)", false},
    };
    for (const auto &c : cases) {
        // Without this a banner from an earlier case could satisfy the checks of this one.
        machine().Trace().clear();
        if (c.value)
            SetDebugSetting(*c.value);
        else
            machine().Registry().DeleteValue(Parameters, "DebugSetting");
        // Loaded by itself so that the banner is checked before a device exists; Add then finds
        // the driver there and does not load it again.
        Load();
        EXPECT_TRUE(machine().Trace().contains(
            "DriverEntry: Try to query "
            "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Quendel\\Parameters\\DebugSetting..."))
            << c.name;
        EXPECT_TRUE(machine().Trace().contains(c.banner)) << c.name;
        Add();
        EXPECT_EQ(machine().Trace().contains("[MXR18Dev:Info] MXR18DevAddDev("), c.infoLines) << c.name;
        Pnp(PnpRequest::Remove);
        machine().UnloadDriver(driver_);
        // Puts the fixture back to its state before the first load, so the next case loads and
        // adds anew and the teardown does not touch a device that is gone.
        driver_ = nullptr;
        fdo_ = nullptr;
        removed_ = false;
    }
}

// The first open makes its process the owner until the last of that process's handles is closed. A
// refused open must leave no trace in the counts: after two good opens and one refused, OpenCount
// is 2 and the lock count 3.
TEST_F(QuendelTest, OneProcessOwnsTheDeviceWithAsManyHandlesAsItLikes)
{
    // The last check looks for an Info line of the device unit, which the default setting would
    // leave out.
    SetDebugSetting(registry::Value::String(u"6.3"));
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto first = Open(desk_, u"\\0");
    ASSERT_EQ(first.status, STATUS_SUCCESS);
    const auto second = Open(desk_, u"\\1");
    EXPECT_EQ(second.status, STATUS_SUCCESS) << "the owner opens more";
    EXPECT_EQ(Open(other_, u"\\0").status, STATUS_DEVICE_BUSY);
    EXPECT_EQ(ext_->OpenCount, 2u);
    EXPECT_EQ(RemoveLockCount(), 3) << "the device and one for each handle";
    Close(desk_, first.handle);
    EXPECT_EQ(Open(other_, u"\\0").status, STATUS_DEVICE_BUSY) << "the owner still has a handle";
    Close(desk_, second.handle);
    const auto third = Open(other_, u"\\2");
    EXPECT_EQ(third.status, STATUS_SUCCESS) << "free again";
    EXPECT_TRUE(machine().Trace().contains("[MXR18Dev:Info] MXR18DevDispatchCreate: It's occupied by other process"));
}

// The test device has three endpoints, so pipes 0 to 2 are valid. "\a1b22" is refused because it
// means pipe 22, while "\02" and "\pipe1x" mean 2 and 1 and open.
TEST_F(QuendelTest, NamesWithoutAValidPipeAreRefusedAndLeaveNothingBehind)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const struct {
        std::u16string name;
        NTSTATUS status;
    } cases[] = {
        {u"", STATUS_INVALID_PARAMETER},    {u"\\", STATUS_INVALID_PARAMETER},  {u"\\pipe", STATUS_INVALID_PARAMETER},
        {u"\\7", STATUS_INVALID_PARAMETER}, {u"\\3", STATUS_INVALID_PARAMETER}, {u"\\a1b22", STATUS_INVALID_PARAMETER},
        {u"\\2", STATUS_SUCCESS},           {u"\\02", STATUS_SUCCESS},          {u"\\pipe1x", STATUS_SUCCESS},
    };
    for (const auto &c : cases) {
        const auto result = Open(desk_, c.name);
        EXPECT_EQ(result.status, c.status) << registry::ToUtf8(c.name);
        if (NT_SUCCESS(result.status))
            Close(desk_, result.handle);
        // Holds for both outcomes: a good open was closed just above, and a refused one must have
        // given back its count and its lock reference itself.
        EXPECT_EQ(ext_->OpenCount, 0u) << registry::ToUtf8(c.name);
        EXPECT_EQ(RemoveLockCount(), 1) << registry::ToUtf8(c.name);
    }
}

// The two directions take different roads: a write becomes a control request to the device
// whatever pipe the handle names, while a read is a transfer on the handle's own pipe.
TEST_F(QuendelTest, WritesAreVendorRequestsAndReadsComeFromThePipe)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\1");
    const auto w = Write(desk_, h.handle, {0x10, 0x20, 0x30});
    EXPECT_EQ(w.status, STATUS_SUCCESS);
    EXPECT_EQ(w.information, 3u);
    const auto written = device_->written();
    ASSERT_EQ(written.size(), 1u);
    const auto &setup = written[0].setup;
    EXPECT_EQ(setup.bmRequestType, 0x40) << "vendor, to the device, out";
    EXPECT_EQ(setup.bRequest, 0);
    EXPECT_EQ(setup.wValue, 0);
    EXPECT_EQ(setup.wIndex, 0);
    EXPECT_EQ(written[0].endpoint, 0) << "the handle's pipe plays no part";

    const auto in = Open(desk_, u"\\0");
    device_->QueueAnswer({1, 2, 3, 4, 5});
    std::vector<uint8_t> buffer(64);
    const auto r = machine().Io().ReadInto(desk_, in.handle, buffer);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(r.information, 5u) << "a short read reports what moved";
    EXPECT_EQ(buffer[4], 5);

    // A read on the OUT endpoint still goes to it as an IN transfer.
    usb::Fault stall;
    stall.action = usb::Fault::Action::Stall;
    // The address of the OUT endpoint, which is pipe 1 and the one h was opened on. That the read
    // fails shows the transfer went there.
    stall.endpoint = 0x02;
    bus_->InjectFault(pdo_, stall);
    const auto r2 = machine().Io().ReadInto(desk_, h.handle, buffer);
    EXPECT_EQ(r2.status, STATUS_UNSUCCESSFUL);
    EXPECT_EQ(r2.information, 0u);

    // A failed transfer with a length reports no bytes.
    usb::Fault fail;
    fail.status = STATUS_IO_TIMEOUT;
    fail.length = 5;
    fail.function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    bus_->InjectFault(pdo_, fail);
    const auto r3 = machine().Io().ReadInto(desk_, in.handle, buffer);
    EXPECT_EQ(r3.status, STATUS_IO_TIMEOUT);
    EXPECT_EQ(r3.information, 0u);
}

TEST_F(QuendelTest, ZeroByteRequestsEndAtOnceWithoutTheBus)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\0");
    // Compared with the count afterwards, so transfers made before this point do not matter.
    const size_t before = bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
    std::vector<uint8_t> none;
    EXPECT_EQ(machine().Io().ReadInto(desk_, h.handle, none).status, STATUS_SUCCESS);
    EXPECT_EQ(Write(desk_, h.handle, {}).status, STATUS_SUCCESS);
    EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), before);
    EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_VENDOR_DEVICE), 0u);
}

// Cleanup goes by the handle a request came through. Of three reads the first is on the bus and
// two wait; closing the first handle ends its own waiting read and leaves the other handle's read
// in its place in the queue.
TEST_F(QuendelTest, CleanupEndsOnlyTheClosedHandlesWaitingRequests)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto a = Open(desk_, u"\\0");
    const auto b = Open(desk_, u"\\0");
    std::vector<uint8_t> b1(8), b2(8), b3(8);
    auto onTheBus = StartRead(desk_, a.handle, b1);
    auto waitingA = StartRead(desk_, a.handle, b2);
    auto waitingB = StartRead(desk_, b.handle, b3);
    EXPECT_EQ(device_->WaitingIns(), 1u) << "one transfer at a time";
    Close(desk_, a.handle);
    EXPECT_EQ(waitingA->Wait().status, STATUS_CANCELLED);
    EXPECT_FALSE(onTheBus->Done()) << "the transfer on the bus runs on";
    EXPECT_FALSE(waitingB->Done());
    // Ends the transfer on the bus, although its handle is closed by now. The next read in the
    // queue then takes its turn and gets the second answer.
    device_->QueueAnswer({7});
    EXPECT_EQ(onTheBus->Wait().information, 1u);
    device_->QueueAnswer({8, 8});
    EXPECT_EQ(waitingB->Wait().information, 2u);
}

// The first read finds the queue idle and starts at once; the second waits behind it and can still
// be taken out. The refused cancel must not spoil the first read, which ends normally when its
// answer comes.
TEST_F(QuendelTest, CancelTakesAQueuedReadButNotTheOneOnTheBus)
{
    SetDebugSetting(registry::Value::String(u"6.3"));
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\0");
    std::vector<uint8_t> b1(8), b2(8);
    auto current = StartRead(desk_, h.handle, b1);
    auto queued = StartRead(desk_, h.handle, b2);
    EXPECT_FALSE(current->Cancel());
    EXPECT_TRUE(queued->Cancel());
    EXPECT_EQ(queued->Wait().status, STATUS_CANCELLED);
    EXPECT_TRUE(machine().Trace().contains("[MXR18Dev:Info] MXR18DevCancelRW("));
    device_->QueueAnswer({1});
    EXPECT_EQ(current->Wait().status, STATUS_SUCCESS);
}

// The two reads end in different ways: the queued one with the status the driver gives once the
// device is going away, the one on the bus with the status of a lost connection.
TEST_F(QuendelTest, SurpriseRemovalWithRequestsInFlightEndsEveryRequest)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\0");
    std::vector<uint8_t> b1(8), b2(8);
    auto onTheBus = StartRead(desk_, h.handle, b1);
    auto queued = StartRead(desk_, h.handle, b2);
    bus_->PullOut(pdo_);
    EXPECT_EQ(Pnp(PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    EXPECT_EQ(queued->Wait().status, STATUS_DELETE_PENDING);
    EXPECT_EQ(onTheBus->Wait().status, STATUS_DEVICE_NOT_CONNECTED);
    std::vector<uint8_t> b3(8);
    EXPECT_EQ(machine().Io().ReadInto(desk_, h.handle, b3).status, STATUS_DELETE_PENDING) << "refused from now on";
    EXPECT_TRUE(machine().Interfaces().Paths(ReaderDeviceInterface).empty()) << "disabled";
    // Sent from another thread because the removal does not return while the handle is open; a
    // plain Pnp call would never reach the Close below.
    auto removal = machine().Pnp().SendAsync(pdo_, PnpRequest::Remove);
    // The request went round the fixture's Pnp, so the rig is told by hand that the removal has
    // been sent.
    removed_ = true;
    EXPECT_EQ(removal.wait_for(50ms), std::future_status::timeout) << "the open handle holds the device";
    Close(desk_, h.handle);
    EXPECT_EQ(removal.get(), STATUS_SUCCESS);
    EXPECT_EQ(bus_->device(pdo_), nullptr) << "the port went with the removal";
}

// Two things hold up the removal here, and they are let go one after the other. It must still wait
// after the transfer has ended and may finish only when the handle is closed too.
TEST_F(QuendelTest, RemovalWaitsForTheTransferOnTheBusAndTheOpenHandle)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\0");
    // A finished transfer now stays with the bus until Release, which keeps the request in flight
    // for as long as the test needs.
    bus_->SetCompletion(pdo_, usb::Completion::Held);
    device_->QueueAnswer({1});
    std::vector<uint8_t> b1(8), b2(8);
    auto onTheBus = StartRead(desk_, h.handle, b1);
    // Lets the transfer get as far as the bus before the held ones are counted.
    machine().scheduler().Drain();
    ASSERT_EQ(bus_->HeldTransfers(pdo_), 1u);
    auto queued = StartRead(desk_, h.handle, b2);
    auto removal = machine().Pnp().SendAsync(pdo_, PnpRequest::Remove);
    removed_ = true;
    // Waiting requests are thrown out at once; removal does not wait for the transfer on the bus
    // before it does this.
    EXPECT_EQ(queued->Wait().status, STATUS_DELETE_PENDING);
    EXPECT_EQ(removal.wait_for(50ms), std::future_status::timeout) << "the transfer is still on the bus";
    bus_->Release(pdo_);
    EXPECT_EQ(onTheBus->Wait().information, 1u);
    EXPECT_EQ(removal.wait_for(50ms), std::future_status::timeout) << "the handle still holds the device";
    Close(desk_, h.handle);
    EXPECT_EQ(removal.get(), STATUS_SUCCESS);
}

// Here nobody releases the transfer, so the removal itself has to bring it to an end. If it only
// waited, the two would wait for each other forever.
TEST_F(QuendelTest, ATransferHeldUntilRemovalEndsWithTheRemoval)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\0");
    usb::Fault hold;
    hold.action = usb::Fault::Action::Hold;
    bus_->InjectFault(pdo_, hold);
    std::vector<uint8_t> buffer(8);
    auto onTheBus = StartRead(desk_, h.handle, buffer);
    // Closed before the removal, so that the transfer is all that could still hold it up.
    Close(desk_, h.handle);
    auto removal = machine().Pnp().SendAsync(pdo_, PnpRequest::Remove);
    removed_ = true;
    EXPECT_EQ(onTheBus->Wait().status, STATUS_DEVICE_NOT_CONNECTED);
    onTheBus.reset();
    EXPECT_EQ(removal.get(), STATUS_SUCCESS);
}

TEST_F(QuendelTest, OnAnOlderPlatformAnOpenHandleRefusesTheQueryRemove)
{
    // Set before the device is added, because that is when the driver asks for the version. 1.0 is
    // below 1.10 and selects the older behaviour.
    machine().SetWdmVersion(1, 0);
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    EXPECT_TRUE(ext_->OldPlatform);
    const auto h = Open(desk_, u"\\0");
    // Without a reference for each handle the removal would not wait for them, so on this platform
    // the driver refuses the query while a handle is open.
    EXPECT_EQ(RemoveLockCount(), 1) << "handles hold no reference here";
    EXPECT_EQ(Pnp(PnpRequest::QueryRemove), STATUS_DEVICE_BUSY);
    Close(desk_, h.handle);
    EXPECT_EQ(Pnp(PnpRequest::QueryRemove), STATUS_SUCCESS);
    // Takes back the query just granted, so the device is in use again when the test ends.
    EXPECT_EQ(Pnp(PnpRequest::CancelRemove), STATUS_SUCCESS);
    machine().SetWdmVersion(1, 0x30);
}

// The queue of a device that has been added but not started holds requests back, and the start
// lets them go. The request is built by hand and sent straight to the device object.
TEST_F(QuendelTest, ANewDeviceQueuesReadsUntilItsFirstStart)
{
    Add();
    // No interface yet: the driver's queue is reached through the stack.
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    FILE_OBJECT file{};
    file.FsContext = nullptr;
    std::vector<uint8_t> buffer(4);
    // StackSize counts this device and those below it, so there is a stack location for each
    // driver the request passes.
    PIRP irp = IoAllocateIrp(fdo_->StackSize, FALSE);
    // Given the request, IoAllocateMdl also hangs the new MDL on it, which is where the driver
    // finds the buffer.
    IoAllocateMdl(buffer.data(), 4, FALSE, FALSE, irp);
    // The sender fills in the next location, which the driver called sees as its current one.
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_READ;
    next->FileObject = &file;
    IoSetCompletionRoutine(
        irp,
        [](PDEVICE_OBJECT, PIRP, PVOID e) {
            KeSetEvent(static_cast<PKEVENT>(e), IO_NO_INCREMENT, FALSE);
            // Stops the completion here, so the request stays with the test, which still reads its
            // status and frees it.
            return STATUS_MORE_PROCESSING_REQUIRED;
        },
        &done, TRUE, TRUE, TRUE);
    EXPECT_EQ(IoCallDriver(fdo_, irp), STATUS_PENDING);
    EXPECT_EQ(KeReadStateEvent(&done), 0);
    device_->QueueAnswer({9});
    ASSERT_EQ(Pnp(PnpRequest::Start), STATUS_SUCCESS);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(irp->IoStatus.Status, STATUS_SUCCESS);
    EXPECT_EQ(irp->IoStatus.Information, 1u);
    // The MDL goes first, as its pointer is kept in the request.
    IoFreeMdl(irp->MdlAddress);
    IoFreeIrp(irp);
}

// Each case spoils one thing in the descriptors and names the status that the start must give. The
// device then has to stay closed to opens and still accept its removal.
TEST_F(QuendelTest, MalformedDescriptorsAreRefusedAtStart)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> device;
        std::vector<uint8_t> config;
        NTSTATUS status;
    };
    using usb::testing::Configuration;
    using usb::testing::DeviceDescriptor;
    const auto good = Configuration({{0x81, 2, 64}, {0x02, 2, 64}, {0x83, 3, 8}});
    auto longer = good;
    // Byte 2 is the low byte of the total length. Two headers of 9 bytes and three endpoints of 7
    // make 39, so 100 promises more than there is, and the 20 set below breaks off two bytes into
    // the first endpoint.
    longer[2] = 100;
    auto shorter = good;
    shorter[2] = 20;
    auto badHeader = good;
    // The first byte of a descriptor is its own length, which is 9 for a configuration.
    badHeader[0] = 12;
    auto shortDevice = DeviceDescriptor(0x0B97, 0x7762);
    // A device descriptor has 18 bytes; here the device returns 10 of them. The next variant keeps
    // all 18 and gives a wrong length in its first byte.
    shortDevice.resize(10);
    auto badLength = DeviceDescriptor(0x0B97, 0x7762);
    badLength[0] = 9;
    const Case cases[] = {
        {"device descriptor cut short", shortDevice, good, STATUS_DEVICE_DATA_ERROR},
        {"device descriptor length wrong", badLength, good, STATUS_DEVICE_DATA_ERROR},
        {"configuration announces more than it has", DeviceDescriptor(1, 2), longer, STATUS_DEVICE_DATA_ERROR},
        {"configuration header of the wrong length", DeviceDescriptor(1, 2), badHeader, STATUS_DEVICE_DATA_ERROR},
        {"configuration announces less than its endpoints", DeviceDescriptor(1, 2), shorter, STATUS_INVALID_PARAMETER},
        {"no interface 0 setting 0", DeviceDescriptor(1, 2), Configuration({{0x81, 2, 64}}, 1, 0),
         STATUS_INTERNAL_ERROR},
        {"no configuration", DeviceDescriptor(1, 2), {}, STATUS_UNSUCCESSFUL},
    };
    for (const auto &c : cases) {
        auto device = std::make_unique<TestDevice>();
        device->device_ = c.device;
        device->config_ = c.config;
        EXPECT_EQ(StartReader(std::move(device)), c.status) << c.name;
        // The interface is enabled only by a good start, so there is no path and the open looks
        // for a name that does not exist.
        EXPECT_EQ(Open(desk_, u"\\0").status, STATUS_OBJECT_NAME_NOT_FOUND) << c.name << ": not enabled";
        EXPECT_EQ(Pnp(PnpRequest::Remove), STATUS_SUCCESS) << c.name;
        // Cleared so that the next case can add its device; the driver itself stays loaded.
        removed_ = false;
        fdo_ = nullptr;
    }
}

// The endpoint table has ten places. The twelve endpoints have the addresses 0x81 to 0x8C, so the
// last one kept is 0x8A at index 9. The start succeeds all the same, with an assert in the trace,
// and pipe 10 is refused like any other beyond the table.
TEST_F(QuendelTest, AnInterfaceWithMoreThanTenPipesKeepsTen)
{
    SetDebugSetting(registry::Value::String(u"0-99.1"));
    std::vector<usb::testing::EndpointLayout> twelve;
    for (uint8_t i = 1; i <= 12; ++i)
        twelve.push_back({static_cast<uint8_t>(0x80 | i), 2, 64});
    auto device = std::make_unique<TestDevice>();
    device->config_ = usb::testing::Configuration(twelve);
    ASSERT_EQ(StartReader(std::move(device)), STATUS_SUCCESS);
    EXPECT_EQ(USBDevGetNumEP(&ext_->Usb), 10u);
    EXPECT_EQ(ext_->Usb.EPs[9].Address, 0x8A);
    EXPECT_TRUE(machine().Trace().contains("[General:Error] Assert failed on usbdev line "));
    EXPECT_EQ(Open(desk_, u"\\10").status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Open(desk_, u"\\9").status, STATUS_SUCCESS);
}

// A read that arrives in D3 is neither refused nor sent to the device, but kept in the queue until
// the device is back in D0.
TEST_F(QuendelTest, ReadsWaitWhileTheDeviceIsDown)
{
    ASSERT_EQ(StartReader(), STATUS_SUCCESS);
    const auto h = Open(desk_, u"\\0");
    ASSERT_EQ(machine().Power().SetDevicePower(pdo_, PowerDeviceD3), STATUS_SUCCESS);
    // The answer is ready before the read is made, so the power state is all that can keep the
    // read waiting.
    device_->QueueAnswer({4, 2});
    std::vector<uint8_t> buffer(8);
    auto read = StartRead(desk_, h.handle, buffer);
    // Lets all scheduled work run first; otherwise the read might look unfinished just because it
    // had not got round to it.
    machine().scheduler().Drain();
    EXPECT_FALSE(read->Done());
    ASSERT_EQ(machine().Power().SetDevicePower(pdo_, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(read->Wait().information, 2u);
}

} // namespace
