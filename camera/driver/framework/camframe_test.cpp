// CamFrame on the stream class and the USB bus with the simulated camera
// and the stub minidriver: the capture path end to end, the adapter
// commands and open rules, stream requests, power, the interface query and
// surprise removal.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "kernel/pnp_manager.h"
#include "kernel_test.h"
#include "records.h"
#include "streaming/capture_host.h"
#include "stub_camera.h"
#include "test_device.h"
#include "usb/bus.h"
#include "usb/simulated_camera.h"

namespace {

using namespace camframe::testing;
using namespace std::chrono_literals;

// Builds byte i of frame n as n * 7 + i * 13 + (i >> 8), cut to 8 bits. Byte 300 of frame 2 is 14
// + 3900 + 1 = 3915, which leaves 75. The result depends on nothing but the arguments, so a test
// can rebuild a frame and compare it with what a read delivered. Frames n and n + 256 are equal.
std::vector<uint8_t> sourceFrame(uint32_t number, size_t bytes)
{
    std::vector<uint8_t> frame(bytes);
    // Without the i >> 8 term the pattern would repeat every 256 bytes, since 13 * 256 is 0 in 8
    // bits, and data misplaced by exactly 256 bytes would still compare equal. With it, a shift of
    // 256 bytes changes each byte by one.
    for (size_t i = 0; i < bytes; ++i)
        frame[i] = static_cast<uint8_t>(number * 7 + i * 13 + (i >> 8));
    return frame;
}

// One started camera with the stub minidriver on it, and a thread that moves the virtual clock.
// The constructor goes from plug to driver load, add, start and bind; the destructor runs the way
// back. Tests that need two events at the same virtual time hold clock_.
class CamFrameTest : public kernel::testing::KernelTest {
protected:
    static constexpr uint32_t width = 352, height = 288, image = width * height;

    CamFrameTest()
    {
        // The raw pointer has to be taken before the move, because the bus owns the camera
        // afterwards and the local pointer is null. The frame source is set before plugging, so
        // the device is never on the bus without its pattern.
        auto camera = std::make_unique<usb::SimulatedCamera>();
        camera->setFrameSource([](uint32_t n) { return sourceFrame(n, image); });
        camera_ = camera.get();
        pdo_ = bus_->plug(std::move(camera));
        NTSTATUS status;
        driver_ = machine().loadDriver("RvcamVd", stubDriverEntry, status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        EXPECT_EQ(machine().pnp().addDevice(driver_, pdo_), STATUS_SUCCESS);
        // The pump starts before the Start request is sent, so virtual time already moves while
        // the start is handled. The members it reads, stop_ and clock_, have their initialisers
        // run before the constructor's body.
        pump_ = std::thread([this] {
            while (!stop_) {
                {
                    // The lock covers just the one step of the clock and is free during the sleep
                    // below, which is where a test gets its chance to take it. Each turn adds 1 ms
                    // of virtual time for about 20 us or more of real time.
                    const std::lock_guard hold(clock_);
                    machine().clock().advance(1ms);
                }
                std::this_thread::sleep_for(20us);
            }
        });
        EXPECT_EQ(machine().pnp().send(pdo_, kernel::PnpRequest::Start), STATUS_SUCCESS);
        adapter_ = host_.bind("USB\\VID_F1C7&PID_401A");
    }
    // The order matters: the removal goes out while the clock still runs, then the pump is stopped
    // and joined, and only then do the bus and the machine go. The pump uses the machine in each
    // turn, and destroying a std::thread that has not been joined ends the process.
    ~CamFrameTest() override
    {
        if (!removed_)
            machine().pnp().send(pdo_, kernel::PnpRequest::Remove);
        stop_ = true;
        pump_.join();
        bus_.reset();
        endMachine();
    }

    // Opens stream 0 and checks the status with EXPECT, which does not end the test. The pin can
    // therefore be null on return, and callers that go on to use it assert it first. Tests of a
    // refused open pass the status they expect and drop the result.
    std::unique_ptr<streaming::Pin> openCapture(NTSTATUS expected = STATUS_SUCCESS,
                                                std::vector<uint8_t> format = stubFormat())
    {
        NTSTATUS status;
        auto pin = host_.openPin(adapter_, 0, format, status);
        EXPECT_EQ(status, expected);
        return pin;
    }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    // Not owned: the object belongs to the bus from plug() on.
    usb::SimulatedCamera *camera_;
    PDEVICE_OBJECT pdo_;
    PDRIVER_OBJECT driver_ = nullptr;
    std::atomic<bool> stop_{false};
    // Held by a test, the virtual clock stands still.
    std::mutex clock_;
    std::thread pump_;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    // Set by a test that has sent the Remove request itself, so that the destructor does not send
    // a second one.
    bool removed_ = false;
};

// Walks a capture stream from open to close. The reads are queued after the change to run, and
// each must return one of the first 16 source frames, since the test does not fix which frame the
// stream catches first.
TEST_F(CamFrameTest, ReadsGetTheCamerasFramesByteForByteWithHostTimeStamps)
{
    ASSERT_NE(adapter_, nullptr);
    const auto filters = host_.filters(ks::categoryCapture);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].hardwareId, "USB\\VID_F1C7&PID_401A");
    EXPECT_EQ(stubCounters().initialize, 1);
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    // Opening the capture pin moves the interface to alternate setting 13, and the close at the
    // end of this test must bring it back to 0.
    EXPECT_EQ(bus_->alternateSetting(pdo_, 0), 13);
    EXPECT_EQ(pin->indicateMasterClock(reinterpret_cast<HANDLE>(1)), STATUS_SUCCESS);
    EXPECT_EQ(pin->setState(KSSTATE_PAUSE), STATUS_SUCCESS);
    KSSTATE state;
    // In pause the query answers with a status that is not success and still fills in the state,
    // so both are checked. A caller that dropped the state on this status would lose a valid
    // answer.
    EXPECT_EQ(pin->getState(state), STATUS_NO_DATA_DETECTED);
    EXPECT_EQ(state, KSSTATE_PAUSE);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);

    std::vector<std::unique_ptr<streaming::Read>> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(pin->startRead(image));
    std::set<std::vector<uint8_t>> sent;
    // Only frames 0 to 15 count as a match. A delivered frame that mixes two source frames, or has
    // a packet missing or moved, is not in the set.
    for (uint32_t n = 0; n < 16; ++n)
        sent.insert(sourceFrame(n, image));
    LONGLONG last = -1;
    for (auto &read : reads) {
        ASSERT_EQ(read->wait(), STATUS_SUCCESS);
        EXPECT_EQ(read->header().DataUsed, image);
        EXPECT_TRUE(sent.count(std::vector<uint8_t>(read->data().begin(), read->data().end())))
            << "a frame the camera sent, byte for byte";
        // Time stamps must rise strictly from read to read. Starting from -1 lets the first one be
        // 0.
        EXPECT_GT(read->header().PresentationTime.Time, last);
        last = read->header().PresentationTime.Time;
        EXPECT_EQ(read->header().OptionsFlags & 0x111, 0x111u) << "splice point, time and duration valid";
        // Durations are in units of 100 ns, 10,000,000 to the second, and the division drops the
        // remainder: 25 frames a second would give 400,000 and 30 would give 333,333.
        EXPECT_EQ(read->header().Duration, 10'000'000 / stubFramesPerSecond);
    }
    EXPECT_GE(reads[2]->frameInfo().PictureNumber, 1);

    ULONG returned = 0;
    KSALLOCATOR_FRAMING framing{};
    EXPECT_EQ(pin->getProperty(ks::propertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, sizeof(KSPROPERTY),
                               {reinterpret_cast<uint8_t *>(&framing), sizeof framing}, returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, sizeof framing);
    EXPECT_EQ(framing.Frames, 3u);
    EXPECT_EQ(framing.FrameSize, image);

    // A fourth read is left waiting on purpose, so that the stop has something to cancel. The stop
    // itself must still answer success.
    auto waiting = pin->startRead(image);
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(waiting->wait(), STATUS_CANCELLED) << "a stop ends the reads that wait";
    EXPECT_EQ(pin->close(), STATUS_SUCCESS);
    EXPECT_EQ(bus_->alternateSetting(pdo_, 0), 0);
    EXPECT_EQ(camera_->reg(0x8112), 0);
}

// Covers which opens are refused and which combination is allowed: the capture pin first, one at a
// time, then the still pin with the same bitmap header.
TEST_F(CamFrameTest, OpenRules)
{
    struct Case {
        const char *what;
        ULONG stream;
        std::vector<uint8_t> format;
        NTSTATUS status;
    };
    // These rows run while no pin is open. The first one is thus refused for the missing capture
    // pin and not for its format, which is the same one that opens stream 0 further down.
    const Case cases[] = {
        {"a still pin without the capture pin", 1, stubFormat(), STATUS_INVALID_PARAMETER},
        {"a bitmap header under 40 bytes", 0, stubFormat(width, height, 36), STATUS_INVALID_PARAMETER},
        {"a stream past the count", 2, stubFormat(), STATUS_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NTSTATUS status;
        auto pin = host_.openPin(adapter_, c.stream, c.format, status);
        EXPECT_FALSE(pin);
        // For streams 0 and 1 the exact status is compared; for stream 2 the check is that no pin
        // comes back.
        if (c.stream < 2) {
            EXPECT_EQ(status, c.status);
        }
    }
    // The format must hold the bitmap header its size field announces.
    std::vector<uint8_t> cut = stubFormat();
    // Only the field inside the format changes. The vector keeps its full length, so the refusal
    // has to come from the announced size and not from a short buffer.
    reinterpret_cast<KSDATAFORMAT *>(cut.data())->FormatSize -= 1;
    openCapture(STATUS_INVALID_PARAMETER, cut);

    auto capture = openCapture();
    ASSERT_TRUE(capture);
    // The first capture pin is still held here, so a second open of the same stream is refused
    // even with a valid format.
    openCapture(STATUS_INVALID_PARAMETER);
    NTSTATUS status;
    auto different = host_.openPin(adapter_, 1, stubFormat(176, 144), status);
    EXPECT_EQ(status, STATUS_INVALID_PARAMETER) << "the still pin takes the capture pin's bitmap header";
    auto still = host_.openPin(adapter_, 1, stubFormat(), status);
    EXPECT_EQ(status, STATUS_SUCCESS);
}

// The same call, startRead, ends in three ways depending on state and size: at once and empty in
// stop, refused when the buffer is a byte short of an image, and pending in pause until something
// ends it.
TEST_F(CamFrameTest, ReadRulesAndThePausedState)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    auto stopped = pin->startRead(image);
    EXPECT_EQ(stopped->wait(), STATUS_SUCCESS) << "a read in stop completes at once";
    EXPECT_EQ(stopped->header().DataUsed, 0u);
    EXPECT_EQ(pin->setState(KSSTATE_PAUSE), STATUS_SUCCESS);
    auto small = pin->startRead(image - 1);
    EXPECT_EQ(small->wait(), STATUS_INSUFFICIENT_RESOURCES);
    // In pause no frame is delivered, so this read is still waiting when the cancel comes. That
    // makes the cancelled status certain, without a race against a finished frame.
    auto cancelled = pin->startRead(image);
    cancelled->cancel();
    EXPECT_EQ(cancelled->wait(), STATUS_CANCELLED);
    ULONG returned = 0;
    // Four bytes are fewer than a KSALLOCATOR_FRAMING needs. The same small buffer serves the
    // query for property 99, where the unknown id decides the status before the size can matter.
    std::vector<uint8_t> data(4);
    EXPECT_EQ(pin->getProperty(ks::propertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, sizeof(KSPROPERTY),
                               data, returned),
              STATUS_BUFFER_TOO_SMALL)
        << "the property table is enforced before the minidriver";
    EXPECT_EQ(pin->getProperty(ks::propertySetConnection, 99, sizeof(KSPROPERTY), data, returned), STATUS_NOT_FOUND);
}

// Sends the query to the top of the device stack, as another driver would, and accepts only the
// exact pair of size and version. A size one byte short is refused just like an older version.
TEST_F(CamFrameTest, TheInterfaceQueryAnswersOnlyItsOwnSizeAndVersion)
{
    struct Case {
        USHORT size;
        USHORT version;
        NTSTATUS status;
    };
    const Case cases[] = {{sizeof(CAMFRAME_INTERFACE), 0x200, STATUS_SUCCESS},
                          {sizeof(CAMFRAME_INTERFACE), 0x100, STATUS_INVALID_PARAMETER_1},
                          {sizeof(CAMFRAME_INTERFACE) - 1, 0x200, STATUS_INVALID_PARAMETER_1}};
    PDEVICE_OBJECT top = IoGetAttachedDevice(pdo_);
    for (const Case &c : cases) {
        // The event, the status block and the answer live on this turn's stack, so the wait below
        // must finish before the scope ends. The I/O manager frees a request built this way once
        // it completes, which is why the code never frees it.
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        IO_STATUS_BLOCK status{};
        PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, top, nullptr, 0, nullptr, &done, &status);
        CAMFRAME_INTERFACE answer{};
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MinorFunction = IRP_MN_QUERY_INTERFACE;
        next->Parameters.QueryInterface.InterfaceType = &CAMFRAME_INTERFACE_GUID;
        next->Parameters.QueryInterface.Size = c.size;
        next->Parameters.QueryInterface.Version = c.version;
        next->Parameters.QueryInterface.Interface = &answer.Header;
        // The return value is not used: the request may complete later, and the final status is
        // the one in the status block after the wait.
        IoCallDriver(top, irp);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(status.Status, c.status);
        // The answer starts zeroed, so a null function pointer after a refusal shows that nothing
        // was filled in, and a non-null one after success shows that the table was.
        EXPECT_EQ(answer.SetIsoStreamState != nullptr, c.status == STATUS_SUCCESS);
    }
}

// The pin stays in run across the change to D3 and back. The test never sets the state again, so
// the read after power-up succeeds only if the framework restarts the stream by itself.
TEST_F(CamFrameTest, PowerDownSavesAndPowerUpRestores)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    EXPECT_EQ(host_.setDevicePower(adapter_, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().saveState, 1);
    EXPECT_EQ(host_.setDevicePower(adapter_, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().restoreState, 1);
    auto read = pin->startRead(image);
    EXPECT_EQ(read->wait(), STATUS_SUCCESS) << "the stream runs again";
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
}

// Follows the order of a real unplug: the device leaves the bus, the surprise removal is
// announced, the open pin is stopped and closed, and the final Remove comes last. Stop and close
// must still succeed on a device that is gone.
TEST_F(CamFrameTest, SurpriseRemovalMidReadEndsEveryReadOnce)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->startRead(image);
    EXPECT_EQ(first->wait(), STATUS_SUCCESS);
    // The first read has completed, which proves that the stream was running, so these two are
    // under way when the camera is pulled. Both must end as cancelled, with no data.
    auto second = pin->startRead(image);
    auto third = pin->startRead(image);
    bus_->unplug(pdo_);
    EXPECT_EQ(machine().pnp().send(pdo_, kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    EXPECT_EQ(second->wait(), STATUS_CANCELLED);
    EXPECT_EQ(third->wait(), STATUS_CANCELLED);
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(pin->close(), STATUS_SUCCESS);
    EXPECT_EQ(machine().pnp().send(pdo_, kernel::PnpRequest::Remove), STATUS_SUCCESS);
    removed_ = true;
    EXPECT_EQ(stubCounters().uninitialize, 1);
}

// The adapter request succeeds at once and ends the waiting read, but the minidriver's
// uninitialize is held back while the pin is open. The count must be 0 right after the request and
// 1 after the close, since the open stream still needs what uninitialize releases.
TEST_F(CamFrameTest, UninitializeWithAPinOpenWaitsForTheClose)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto read = pin->startRead(image);
    EXPECT_EQ(adapter_->adapterRequest(SRB_UNINITIALIZE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().uninitialize, 0);
    EXPECT_EQ(read->wait(), STATUS_CANCELLED);
    EXPECT_EQ(pin->close(), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().uninitialize, 1) << "released at the last close";
}

} // namespace

namespace {

TEST_F(CamFrameTest, AStalledPipeRecoversOnceAndReadsGoOn)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->startRead(image);
    ASSERT_EQ(first->wait(), STATUS_SUCCESS);
    // The baselines are taken after the first frame has arrived, so the capture start made by the
    // change to run is already in them. The checks below then count only what the recovery did.
    const int starts = stubCounters().startCapture;
    const size_t resets = bus_->urbs(pdo_, URB_FUNCTION_RESET_PIPE);
    usb::Fault stall;
    stall.action = usb::Fault::Action::Stall;
    stall.function = URB_FUNCTION_ISOCH_TRANSFER;
    bus_->injectFault(pdo_, stall);
    // Two reads wait during the stall, so a recovery made per read would show up as two restarts
    // and two pipe resets. Exactly one of each is expected, and both reads must still get a frame.
    auto second = pin->startRead(image);
    auto third = pin->startRead(image);
    EXPECT_EQ(second->wait(), STATUS_SUCCESS);
    EXPECT_EQ(third->wait(), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().startCapture, starts + 1) << "one recovery restarts the capture once";
    EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_RESET_PIPE), resets + 1);
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
}

// Two failures in turn on one stream. After a disabled port the device is still there, so one port
// reset brings the frames back; after an unplug nothing can, so the reads end as cancelled.
TEST_F(CamFrameTest, ADisabledPortIsResetAndADisconnectMarksTheDeviceRemoved)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->startRead(image);
    ASSERT_EQ(first->wait(), STATUS_SUCCESS);
    bus_->disablePort(pdo_);
    auto second = pin->startRead(image);
    EXPECT_EQ(second->wait(), STATUS_SUCCESS);
    EXPECT_EQ(bus_->portResets(pdo_), 1u);

    // No surprise removal is sent here, so the driver has to find out by itself that the device is
    // gone. The third read ends when it does; the late one starts afterwards and must end as well,
    // instead of waiting for frames that cannot come.
    bus_->unplug(pdo_);
    auto third = pin->startRead(image);
    EXPECT_EQ(third->wait(), STATUS_CANCELLED) << "the watchdog ends the reads of a device that is gone";
    auto late = pin->startRead(image);
    EXPECT_EQ(late->wait(), STATUS_CANCELLED);
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_DEVICE_NOT_CONNECTED) << "a stop answers its abort's status";
}

} // namespace

namespace {

// Devices that the stub driver starts on, one a case.
class Configurations : public kernel::testing::KernelTest {
protected:
    // The pipe entries belong to the stub driver and not to this object, so they are put back to
    // the empty list, or the next test would start with the last case's entries.
    ~Configurations() override
    {
        setStubPipeEntries({});
        bus_.reset();
        endMachine();
    }

    // Plugs the device, starts the stub on it; the start's status.
    NTSTATUS start(std::unique_ptr<usb::Device> device)
    {
        PDEVICE_OBJECT pdo = bus_->plug(std::move(device));
        // A test calls this once per case, and the driver is loaded only on the first call. Later
        // cases add a new device to the same driver.
        if (driver_ == nullptr) {
            NTSTATUS status;
            driver_ = machine().loadDriver("RvcamVd", stubDriverEntry, status);
        }
        EXPECT_EQ(machine().pnp().addDevice(driver_, pdo), STATUS_SUCCESS);
        const NTSTATUS status = machine().pnp().send(pdo, kernel::PnpRequest::Start);
        // Stays 0 when no adapter with a descriptor is found for this device, so a refused start
        // reports no streams rather than the count of the case before.
        streams_ = 0;
        for (streaming::Adapter *a : streaming::Adapter::all()) {
            if (a->physicalDevice() == pdo && a->descriptor() != nullptr)
                streams_ = a->descriptor()->StreamHeader.NumberOfStreams;
        }
        // Sent whether or not the start succeeded, so that the next case does not meet this case's
        // adapter. The stream count has to be read before it.
        machine().pnp().send(pdo, kernel::PnpRequest::Remove);
        return status;
    }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    PDRIVER_OBJECT driver_ = nullptr;
    ULONG streams_ = 0;
};

// The streams add up over the pipes: a shared pipe gives two, a data pipe for video or still gives
// one, the others none. The start succeeds for a sum of 1 or 2. A shared pipe beside a still data
// pipe makes 2 + 1 = 3 and is refused, and so is a sum of 0.
TEST_F(Configurations, PipeClassification)
{
    const USHORT sharedBoth = camframePipeEntry(CAMFRAME_PIPE_SHARED, CAMFRAME_ASSOC_BOTH);
    const USHORT dataVideo = camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO);
    const USHORT dataStill = camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_STILL);
    const USHORT dataBoth = camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_BOTH);
    const USHORT unused = camframePipeEntry(CAMFRAME_PIPE_UNUSED, CAMFRAME_ASSOC_VIDEO);
    const USHORT odd = camframePipeEntry(16, CAMFRAME_ASSOC_VIDEO);
    struct Case {
        const char *what;
        std::vector<USHORT> entries;
        NTSTATUS status;
        ULONG streams;
    };
    const Case cases[] = {
        {"a shared pipe gives two streams", {sharedBoth, unused}, STATUS_SUCCESS, 2},
        {"a data pipe gives one", {dataVideo, unused}, STATUS_SUCCESS, 1},
        {"video and still data pipes", {dataVideo, dataStill}, STATUS_SUCCESS, 2},
        {"no data pipe", {unused, unused}, STATUS_INVALID_PARAMETER, 0},
        {"a data pipe for both streams is left out", {dataBoth, odd}, STATUS_INVALID_PARAMETER, 0},
        {"a shared pipe and another data pipe are three streams", {sharedBoth, dataStill}, STATUS_INVALID_PARAMETER, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setStubPipeEntries(c.entries);
        EXPECT_EQ(start(std::make_unique<usb::SimulatedCamera>()), c.status);
        EXPECT_EQ(streams_, c.streams);
    }
}

// A device whose configuration descriptor is what the case says, the
// second read possibly different from the first.
class ScriptedConfiguration : public usb::testing::TestDevice {
public:
    ScriptedConfiguration(std::vector<uint8_t> first, std::vector<uint8_t> second)
        : first_(std::move(first)), second_(std::move(second))
    {
    }
    std::vector<uint8_t> descriptor(uint8_t type, uint8_t index) override
    {
        // Type 2 is the configuration descriptor in the USB standard. Other types go to the base
        // class and do not advance the read counter.
        if (type != 2)
            return TestDevice::descriptor(type, index);
        // The first read gets one answer and each later read the other. A driver that sizes its
        // buffer from the first read and parses the second can thus be shown two different totals.
        return reads_++ == 0 ? first_ : second_;
    }

private:
    std::vector<uint8_t> first_, second_;
    int reads_ = 0;
};

// Spoils one property of a sound configuration per case and expects the start to be refused. Each
// damaged copy differs from the good one only in the bytes named here.
TEST_F(Configurations, MalformedConfigurationsAreRefusedAtInitialisation)
{
    // Long enough to need a second read.
    const std::vector<uint8_t> good = usb::testing::configuration(
        {{0x81, 1, 512}, {0x82, 3, 8}, {0x83, 3, 8}, {0x84, 3, 8}, {0x85, 3, 8}, {0x86, 3, 8}, {0x87, 3, 8}});
    ASSERT_GT(good.size(), 64u);
    auto zeroLength = good;
    // The configuration and interface descriptors take 9 bytes each, so the first endpoint
    // descriptor begins at 18 and the second, 7 bytes on, at 25. A parser that steps by the length
    // byte would stay at 25 for ever on a 0.
    zeroLength[18 + 7] = 0;
    auto pastTheEnd = good;
    // The first endpoint descriptor now claims to run from 18 to 218, far past the end of the set.
    pastTheEnd[18] = 200;
    auto changed = good;
    // Byte 2 is the low byte of the total length. The seven zero bytes added below make the data
    // as long as the new total says, so the only thing wrong is that it differs from the first
    // read.
    changed[2] = static_cast<uint8_t>(good.size() + 7);
    changed.resize(good.size() + 7, 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> first, second;
    };
    const Case cases[] = {
        {"under 9 bytes", {9, 2, 5, 0, 1}, {9, 2, 5, 0, 1}},
        {"a sub-descriptor of length 0", zeroLength, zeroLength},
        {"a sub-descriptor past the total", pastTheEnd, pastTheEnd},
        {"a total that changes between the reads", good, changed},
    };
    setStubPipeEntries({camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start(std::make_unique<ScriptedConfiguration>(c.first, c.second)), STATUS_INVALID_PARAMETER);
    }
    // The control case: with the same pipe entry and device class, the undamaged bytes start. The
    // refusals above therefore come from the damage and not from the set-up.
    EXPECT_EQ(start(std::make_unique<ScriptedConfiguration>(good, good)), STATUS_SUCCESS) << "the sound one starts";
}

TEST_F(CamFrameTest, IsoStreamStateAndVendorRequestsAtDispatchLevelGoToTheDelayedQueue)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    // The pointer handed to the framework's camera-side calls is the minidriver's own extension,
    // which lies directly behind the framework's device record in the adapter's extension.
    PVOID cam = static_cast<PUCHAR>(adapter_->extension()) + camframe::deviceRecordSize;
    // TRUE stops the isochronous stream and FALSE starts it. Asking for the state it is already in
    // is refused, so each call here is checked from both sides.
    EXPECT_EQ(camframe::setIsoStreamState(cam, FALSE), STATUS_INVALID_PARAMETER) << "already running";
    EXPECT_EQ(camframe::setIsoStreamState(cam, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(camframe::setIsoStreamState(cam, TRUE), STATUS_INVALID_PARAMETER) << "already stopped";
    auto waiting = pin->startRead(image);
    {
        // At DISPATCH_LEVEL a thread may not block, so the restart is queued and the call answers
        // pending. The scope ends before the wait below, because waiting is only allowed again at
        // the lower level.
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        EXPECT_EQ(camframe::setIsoStreamState(cam, FALSE), STATUS_PENDING);
    }
    EXPECT_EQ(waiting->wait(), STATUS_SUCCESS) << "the read waited through the stop and got a frame";

    // Static because the completion routine is a plain function pointer: a lambda converts to one
    // only if it captures nothing, and a static variable can be used without a capture.
    static std::atomic<NTSTATUS> reported{STATUS_PENDING};
    UCHAR revision = 0;
    ULONG length = 1;
    {
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        EXPECT_EQ(CamFrameVendorRequest(
                      cam, 0, 0, 0x8101, &revision, &length, TRUE,
                      [](PVOID, PVOID, NTSTATUS status) { reported = status; }, nullptr),
                  STATUS_PENDING);
    }
    // Besides waiting for the status, this loop keeps revision and length alive, since the queued
    // request writes to them after the call has returned.
    while (reported == STATUS_PENDING)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(reported, STATUS_SUCCESS);
    EXPECT_EQ(revision, 0x21);
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
}

} // namespace

namespace {

// The frame number a delivered frame came from.
std::optional<uint32_t> sourceNumber(std::span<const uint8_t> data, uint32_t upTo)
{
    for (uint32_t n = 0; n < upTo; ++n) {
        const auto frame = sourceFrame(n, data.size());
        if (std::equal(data.begin(), data.end(), frame.begin()))
            return n;
    }
    return std::nullopt;
}

TEST_F(CamFrameTest, FramesTheCameraDropsAreNotDeliveredAndCountAsDropped)
{
    struct Case {
        const char *what;
        usb::SimulatedCamera::Faults faults;
    };
    // A fault on every second frame hits the camera's 2nd, 4th and 6th frames, which carry the
    // source numbers 1, 3 and 5. Only even source numbers may therefore reach a read.
    usb::SimulatedCamera::Faults flagged;
    flagged.flagEvery = 2;
    usb::SimulatedCamera::Faults gaps;
    gaps.sequenceGapEvery = 2;
    for (const Case &c : {Case{"flagged frames", flagged}, Case{"sequence gaps", gaps}}) {
        SCOPED_TRACE(c.what);
        // The faults are set before the open, so they hold from the first frame of this case's
        // stream.
        camera_->setFaults(c.faults);
        auto pin = openCapture();
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->setState(KSSTATE_PAUSE), STATUS_SUCCESS);
        EXPECT_EQ(pin->indicateMasterClock(reinterpret_cast<HANDLE>(1)), STATUS_SUCCESS);
        EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
        std::vector<std::unique_ptr<streaming::Read>> reads;
        for (int i = 0; i < 4; ++i)
            reads.push_back(pin->startRead(image));
        for (auto &read : reads) {
            ASSERT_EQ(read->wait(), STATUS_SUCCESS);
            // The upper limit is exclusive, so the + 1 makes framesSent() itself a number to be
            // tried.
            const auto n = sourceNumber(read->data(), camera_->framesSent() + 1);
            ASSERT_TRUE(n) << "every delivered frame is one the camera sent whole";
            // The camera counts frames from 1 for its faults.
            EXPECT_NE((*n + 1) % 2, 0u) << "frame " << *n << " was dropped by the camera";
        }
        // With every second frame lost, four delivered frames have dropped ones between them, so
        // the last read must show a count above 0.
        EXPECT_GT(reads.back()->frameInfo().DropCount, 0);
        EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
        // The pin has to be closed in each turn, since a second capture pin is refused while one
        // is open.
        EXPECT_EQ(pin->close(), STATUS_SUCCESS);
    }
}

// Uses both pins on one pipe: a capture frame that the stub marks as a still is delivered to the
// capture read and copied to the still read, and the device event is raised for it.
TEST_F(CamFrameTest, AStillMarkedCaptureFrameAlsoFillsTheStillReadAndRaisesTheEvent)
{
    setStubStillEvery(2);
    auto capture = openCapture();
    ASSERT_TRUE(capture);
    NTSTATUS status;
    auto still = host_.openPin(adapter_, 1, stubFormat(), status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(host_.enableDeviceEvent(adapter_, ks::eventSetVidCapToSti, 0, true), STATUS_SUCCESS);
    EXPECT_EQ(capture->setState(KSSTATE_RUN), STATUS_SUCCESS);
    EXPECT_EQ(still->setState(KSSTATE_RUN), STATUS_SUCCESS);
    // The still read is queued before any capture read, so it is already waiting when a marked
    // frame comes in.
    auto picture = still->startRead(image);
    std::vector<std::unique_ptr<streaming::Read>> frames;
    // With every second frame marked, any three frames in a row include a marked one. The test
    // does not assume which, and below looks for one capture frame equal to the still.
    for (int i = 0; i < 3; ++i)
        frames.push_back(capture->startRead(image));
    ASSERT_EQ(picture->wait(), STATUS_SUCCESS);
    bool matched = false;
    for (auto &frame : frames) {
        ASSERT_EQ(frame->wait(), STATUS_SUCCESS);
        matched = matched || std::equal(frame->data().begin(), frame->data().end(), picture->data().begin(),
                                        picture->data().end());
    }
    EXPECT_TRUE(matched) << "the still is a copy of a capture frame";
    EXPECT_GE(adapter_->signalled(ks::eventSetVidCapToSti, 0), 1u);
    EXPECT_EQ(still->setState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(capture->setState(KSSTATE_STOP), STATUS_SUCCESS);
    still->close();
    // The marking is a setting of the stub that outlives this fixture, so it is switched off for
    // the tests that follow.
    setStubStillEvery(0);
}

} // namespace

namespace {

TEST_F(CamFrameTest, TwoTimeOutsMakeOneRecoveryAndTheCloseStillEnds)
{
    // Without a source the camera has no frames to give, so the reads of this test can only time
    // out or be cancelled.
    camera_->setFrameSource(nullptr);
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    // Read after the change to run, so the start made by that change is not counted as a recovery.
    const int starts = stubCounters().startCapture;
    const size_t timeouts = adapter_->timeouts();
    auto *dev = static_cast<camframe::Device *>(adapter_->extension());
    // Both reads start at the same virtual time, so the class's ticker ends
    // their time-outs in the same call; the recovery the first one queues
    // cannot end before the second one comes, since it waits for the
    // watchdog, a deferred call behind the ticker's.
    std::unique_ptr<streaming::Read> a, b;
    {
        const std::lock_guard still(clock_);
        a = pin->startRead(image);
        b = pin->startRead(image);
    }
    while (adapter_->timeouts() < timeouts + 2)
        std::this_thread::sleep_for(1ms);
    // The recovery the first one queued has ended.
    while (InterlockedCompareExchange(&dev->ResetPending[0], 0, 0) >= 0)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(adapter_->timeouts(), timeouts + 2);
    // The time-out sets off a recovery but leaves the read pending. Both reads end only with the
    // stop below.
    EXPECT_FALSE(a->done()) << "a read never times out by itself";
    EXPECT_EQ(stubCounters().startCapture, starts + 1) << "one recovery for the two time-outs";
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(a->wait(), STATUS_CANCELLED);
    EXPECT_EQ(b->wait(), STATUS_CANCELLED);
    EXPECT_EQ(pin->close(), STATUS_SUCCESS) << "the close waits only while a recovery is queued or running";
}

} // namespace

namespace {

// The second descriptor set: bulk IN, interrupt IN, bulk OUT.
class BulkCamera : public kernel::testing::KernelTest {
protected:
    // The entries are given in pipe order, one for each of the three pipes. This fixture starts no
    // clock thread, so virtual time does not move by itself here; BulkStill adds its own pump.
    explicit BulkCamera(std::vector<USHORT> entries = {camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                                                       camframePipeEntry(CAMFRAME_PIPE_UNUSED, 0),
                                                       camframePipeEntry(CAMFRAME_PIPE_UNUSED, 0)})
    {
        usb::SimulatedCamera::Options options;
        options.bulkDescriptors = true;
        auto camera = std::make_unique<usb::SimulatedCamera>(options);
        camera_ = camera.get();
        pdo_ = bus_->plug(std::move(camera));
        // Entries and setting must be in place before the start, which is when the pipes are
        // classified. The destructor puts both back for the other fixtures.
        setStubPipeEntries(std::move(entries));
        // The second set has no settings to choose between.
        setStubSetting(std::nullopt);
        NTSTATUS status;
        driver_ = machine().loadDriver("RvcamVd", stubDriverEntry, status);
        machine().pnp().addDevice(driver_, pdo_);
        EXPECT_EQ(machine().pnp().send(pdo_, kernel::PnpRequest::Start), STATUS_SUCCESS);
        adapter_ = host_.bind("USB\\VID_F1C7&PID_401A");
        cam_ = static_cast<PUCHAR>(adapter_->extension()) + camframe::deviceRecordSize;
        // Fetches the function table by the same query that the interface test uses. The tests
        // then call through interface_, the way a camera driver reaches the framework's bulk and
        // interrupt calls.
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
        next->Parameters.QueryInterface.Interface = &interface_.Header;
        IoCallDriver(top, irp);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(io.Status, STATUS_SUCCESS);
    }
    // The removal comes first, because it ends an interrupt read that is still posted. Its buffer
    // and context are members, so they are valid until then.
    ~BulkCamera() override
    {
        machine().pnp().send(pdo_, kernel::PnpRequest::Remove);
        setStubPipeEntries({});
        setStubSetting(13);
        bus_.reset();
        endMachine();
    }

    // Context of one transfer's completion routine. A transfer still pending writes here, so the
    // object has to live until the routine has run.
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<NTSTATUS> last{STATUS_PENDING};
    };
    static void seen(PVOID, PVOID context, NTSTATUS status)
    {
        auto *s = static_cast<Seen *>(context);
        // The status is stored before the count goes up, so a test that has seen the new count
        // also sees the status that belongs to it.
        s->last = status;
        ++s->calls;
    }
    // Polls in real time and returns only once the condition holds. It is meant for things that
    // happen on other threads or on the virtual clock.
    static void until(const std::function<bool()> &condition)
    {
        while (!condition())
            std::this_thread::sleep_for(1ms);
    }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    usb::SimulatedCamera *camera_;
    PDEVICE_OBJECT pdo_;
    PDRIVER_OBJECT driver_ = nullptr;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    PVOID cam_ = nullptr;
    CAMFRAME_INTERFACE interface_{};
    // What a re-posted read uses lives as long as the device.
    UCHAR button_ = 0;
    Seen interrupts_;
};

// The pipes are numbered by the descriptor set: 0 is bulk IN, 1 interrupt IN and 2 bulk OUT. Index
// 3 is thus the first one out of range. The last argument asks for the read to be posted again
// after each completion.
TEST_F(BulkCamera, InterruptReadsArePostedAgainAndRaiseTheStillEvent)
{
    EXPECT_EQ(host_.enableDeviceEvent(adapter_, ks::eventSetVidCapToSti, 0, true), STATUS_SUCCESS);
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 0, &button_, 1, seen, &interrupts_, TRUE), STATUS_INVALID_PARAMETER)
        << "a bulk pipe";
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 3, &button_, 1, seen, &interrupts_, TRUE), STATUS_INVALID_PARAMETER)
        << "the pipe count";
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 1, &button_, 1, seen, &interrupts_, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 1, &button_, 1, seen, &interrupts_, TRUE), STATUS_INVALID_PARAMETER)
        << "one pending a pipe";
    camera_->pressButton();
    until([&] { return interrupts_.calls == 1; });
    // No new read is posted by the test, so a second callback can only come from the framework's
    // own re-post.
    camera_->pressButton();
    until([&] { return interrupts_.calls == 2; });
    EXPECT_EQ(interrupts_.last, STATUS_SUCCESS);
    EXPECT_EQ(button_, 1);
    // Each of the two presses raises the event once. The test waits for the count instead of
    // checking it, as the event may be raised after the callback has been seen.
    until([&] { return adapter_->signalled(ks::eventSetVidCapToSti, 0) == 2; });
    // The re-posted read ends with the removal.
}

TEST_F(BulkCamera, BulkReadsInWholePacketsThroughTheBounceBufferAndCancel)
{
    camera_->setFrameSource([](uint32_t n) { return sourceFrame(n, 2000); });
    // The buffer is smaller than a 64-byte packet. The device may send a whole packet, so the
    // framework reads into its own buffer and copies 10 bytes out.
    std::vector<uint8_t> small(10, 0xEE);
    Seen a;
    EXPECT_EQ(interface_.BulkTransfer(cam_, 1, small.data(), 10, seen, &a), STATUS_INVALID_PARAMETER)
        << "an interrupt pipe";
    // Taken after the refused call on the interrupt pipe, so that one is not part of the counts.
    const size_t before = bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, small.data(), 10, seen, &a), STATUS_SUCCESS);
    until([&] { return a.calls == 1; });
    EXPECT_EQ(a.last, STATUS_SUCCESS);
    EXPECT_EQ(small[0], 0x55) << "the frame header's first byte, copied from the bounce buffer";
    EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), before + 1);

    // 1000 bytes hold 15 whole packets, 15 * 64 = 960, read straight into the caller's buffer, and
    // a remainder of 40 that is bounced. That makes two requests, three with the one before.
    std::vector<uint8_t> big(1000);
    Seen b;
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, big.data(), 1000, seen, &b), STATUS_SUCCESS);
    until([&] { return b.calls == 1; });
    EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), before + 3) << "960 bytes, then 40 bounced";

    // With no frames to read, the next transfer stays pending and the cancel has something to end.
    camera_->setFrameSource(nullptr);
    Seen c;
    EXPECT_EQ(interface_.CancelBulkTransfer(cam_, 0), STATUS_SUCCESS) << "nothing pending";
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, big.data(), 64, seen, &c), STATUS_SUCCESS);
    EXPECT_EQ(interface_.CancelBulkTransfer(cam_, 0), STATUS_SUCCESS);
    // Checked without waiting: the cancel returns only after the completion routine has run, so
    // the caller may give up the buffer and the context right away.
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.last, STATUS_CANCELLED);
}

} // namespace

namespace {

// Counts the bus requests that one BulkTransfer makes. Whole packets go out first, at most 4096
// bytes at a time, and a remainder under 64 bytes takes one bounced request. For 5000 bytes that
// is 4096, then 14 * 64 = 896, then 8, so three.
TEST_F(BulkCamera, Chunking)
{
    // More than any read takes: every chunk comes back full.
    camera_->setFrameSource([](uint32_t n) { return sourceFrame(n, 100'000); });
    struct Case {
        ULONG length;
        size_t requests; // 64-byte packets, at most 4096 bytes a request
    };
    const Case cases[] = {
        {10, 1},   // one bounced packet
        {64, 1},   // one packet
        {100, 2},  // 64, then 36 bounced
        {1000, 2}, // 960, then 40 bounced
        {5000, 3}, // 4096, 896, then 8 bounced
        {4096, 1}, // one whole request
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // The extra 64 bytes take up a full packet written past the caller's length, so such an
        // overrun changes the marker byte at buffer[c.length] and not foreign memory.
        std::vector<uint8_t> buffer(c.length + 64, 0xEE);
        Seen done;
        const size_t before = bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
        ASSERT_EQ(interface_.BulkTransfer(cam_, 0, buffer.data(), c.length, seen, &done), STATUS_SUCCESS);
        until([&] { return done.calls == 1; });
        EXPECT_EQ(done.last, STATUS_SUCCESS);
        EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER) - before, c.requests);
        EXPECT_EQ(buffer[c.length], 0xEE) << "nothing past the caller's length";
    }
}

// The still stream on the bulk IN pipe (the interrupt pipe stands in as
// the capture stream's, never opened), the bulk OUT pipe for writes.
class BulkStill : public BulkCamera {
protected:
    static constexpr uint32_t width = 64, height = 48, image = width * height;

    // Still and capture have separate data pipes here, so stream 1 can be opened without a capture
    // pin, unlike on the shared pipe in the open rules test. The pump has to run before the tests
    // stop the stream.
    BulkStill()
        : BulkCamera({camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_STILL),
                      camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                      camframePipeEntry(CAMFRAME_PIPE_UNUSED, 0)})
    {
        // The watchdog that ends a stop runs on the clock.
        pump_ = std::thread([this] {
            while (!stop_) {
                {
                    const std::lock_guard hold(clock_);
                    machine().clock().advance(1ms);
                }
                std::this_thread::sleep_for(20us);
            }
        });
        NTSTATUS status;
        still_ = host_.openPin(adapter_, 1, stubFormat(width, height), status);
        EXPECT_EQ(status, STATUS_SUCCESS);
    }
    // The pin is closed while the clock still runs, because ending a stream depends on the
    // watchdog. The pump is joined before the base destructor removes the device and ends the
    // machine.
    ~BulkStill() override
    {
        if (still_)
            still_->close();
        stop_ = true;
        pump_.join();
    }

    // Lets the stream class's ticker count a read's seconds down to a few
    // before its time-out; the pump does the rest.
    void passSeconds(int seconds)
    {
        // Holding the lock for the whole loop keeps the pump out, so the given number of seconds
        // passes and no more. Draining the scheduler after each step lets the work due in that
        // second run before the next one begins.
        const std::lock_guard hold(clock_);
        for (int i = 0; i < seconds; ++i) {
            machine().clock().advance(1s);
            machine().scheduler().drain();
        }
    }

    std::unique_ptr<streaming::Pin> still_;
    std::atomic<bool> stop_{false};
    // Held by a test, the virtual clock stands still.
    std::mutex clock_;
    std::thread pump_;
};

TEST_F(BulkStill, StillsArriveByTheBulkPipeAndACancelledOneReachesTheCamera)
{
    ASSERT_TRUE(still_);
    EXPECT_EQ(still_->setState(KSSTATE_RUN), STATUS_SUCCESS);
    // A null buffer with length 0 asks the framework to fill the still read that waits at the head
    // of the stream. With none queued there is no target, so the call is refused; after startRead
    // the same call succeeds.
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_INVALID_PARAMETER)
        << "no still read waits";
    camera_->setFrameSource([](uint32_t n) { return sourceFrame(n, image); });
    auto picture = still_->startRead(image);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
    ASSERT_EQ(picture->wait(), STATUS_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(picture->data().begin(), picture->data().end()), sourceFrame(0, image))
        << "the camera's frame, its header taken off by the camera";

    // Without a source the transfer stays out on the bus, so the cancel and, further down, the
    // stop each meet a read whose transfer is still running.
    camera_->setFrameSource(nullptr);
    auto cancelled = still_->startRead(image);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
    cancelled->cancel();
    EXPECT_EQ(cancelled->wait(), STATUS_CANCELLED);
    EXPECT_EQ(cancelled->header().DataUsed, 0u);
    EXPECT_EQ(stubCounters().cancelledFrames, 1) << "the camera drops its frame state";

    auto stopped = still_->startRead(image);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(still_->setState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(stopped->wait(), STATUS_CANCELLED) << "a stop takes the transfer back and ends its read";
}

// Compares two reads that both time out. In one the transfer is on the bus and the recovery must
// abort and reset the pipe and restart the camera; in the other the transfer never started, so
// there is nothing to recover and none of the three may happen.
TEST_F(BulkStill, AStillReadThatTimesOutRecoversTheBulkPipeOnlyWhileItsTransferIsOut)
{
    ASSERT_TRUE(still_);
    EXPECT_EQ(still_->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto *dev = static_cast<camframe::Device *>(adapter_->extension());
    struct Case {
        const char *name;
        bool started; // the transfer is out on the bus (else its start failed)
    };
    for (const Case c : {Case{"the camera's frame is late", true}, Case{"no memory to start the transfer", false}}) {
        SCOPED_TRACE(c.name);
        camera_->setFrameSource(nullptr);
        const int starts = stubCounters().startCapture;
        const size_t aborts = bus_->urbs(pdo_, URB_FUNCTION_ABORT_PIPE);
        const size_t resets = bus_->urbs(pdo_, URB_FUNCTION_RESET_PIPE);
        const size_t timeouts = adapter_->timeouts();
        auto late = still_->startRead(image);
        // The failure is armed after the read has been queued, so it hits the start of the
        // transfer and not the read.
        if (!c.started)
            machine().pool().failAllocation(1, camframe::poolTagWdm);
        EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr),
                  c.started ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES);
        // After 4095 virtual seconds no time-out may have come yet. The pump then moves the clock
        // the rest of the way in steps of 1 ms.
        passSeconds(4095);
        EXPECT_EQ(adapter_->timeouts(), timeouts);
        until([&] { return adapter_->timeouts() == timeouts + 1; });
        // Index 1 is the still stream's recovery count; it is negative again once the recovery has
        // ended. Only then are the request counts below final.
        until([&] { return InterlockedCompareExchange(&dev->ResetPending[1], 0, 0) < 0; });
        EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_ABORT_PIPE) - aborts, c.started ? 1u : 0u);
        EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_RESET_PIPE) - resets, c.started ? 1u : 0u);
        EXPECT_EQ(stubCounters().startCapture, starts + (c.started ? 1 : 0)) << "the camera restarts once";
        if (c.started) {
            EXPECT_EQ(late->wait(), STATUS_CANCELLED) << "the abort ends the transfer and its read";
        } else {
            // No transfer is out, so the recovery has nothing to abort that would end the read.
            // The test stops the stream to end it and returns to run, so that the last part starts
            // from the same state in both cases.
            EXPECT_FALSE(late->done()) << "the read stays the channel's until the stream stops";
            EXPECT_EQ(still_->setState(KSSTATE_STOP), STATUS_SUCCESS);
            EXPECT_EQ(late->wait(), STATUS_CANCELLED);
            EXPECT_EQ(still_->setState(KSSTATE_RUN), STATUS_SUCCESS);
        }

        // The stream goes on.
        camera_->setFrameSource([](uint32_t n) { return sourceFrame(n, image); });
        auto next = still_->startRead(image);
        EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
        EXPECT_EQ(next->wait(), STATUS_SUCCESS);
    }
}

// The bytes are compared directly after write() returns, so the call must have finished its
// transfer by then. An empty write is refused.
TEST_F(BulkStill, WritesGoOutOnTheBulkOutPipe)
{
    ASSERT_TRUE(still_);
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    const int frames = stubCounters().newFrames;
    EXPECT_EQ(still_->write(bytes), STATUS_SUCCESS);
    EXPECT_EQ(camera_->bulkOut(), bytes);
    EXPECT_EQ(stubCounters().newFrames, frames + 1) << "the camera sees the write as a new frame";
    EXPECT_EQ(still_->write({}), STATUS_INVALID_PARAMETER) << "nothing to write";
}

TEST_F(BulkStill, ASettingChangeParksPendingTransfersAndPostsThemAgain)
{
    // The last argument is FALSE, so this read is not re-posted after a completion. The second
    // request counted below can then only come from the setting change.
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 1, &button_, 1, seen, &interrupts_, FALSE), STATUS_SUCCESS);
    const size_t posted = bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
    // The structure ends in an array of pipes, so the block is sized for three and aligned by
    // hand. Being zeroed, it names interface 0 with alternate setting 0.
    alignas(8) UCHAR block[GET_USBD_INTERFACE_SIZE(3)] = {};
    auto *info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(block);
    info->Length = sizeof block;
    info->NumberOfPipes = 3;
    EXPECT_EQ(CamFrameSelectAlternateSetting(cam_, info), STATUS_SUCCESS) << "the setting already in use";
    EXPECT_EQ(interrupts_.calls, 0) << "a parked transfer does not end";
    EXPECT_EQ(bus_->urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), posted + 1) << "posted again";
    camera_->pressButton();
    until([&] { return interrupts_.calls == 1; });
    EXPECT_EQ(interrupts_.last, STATUS_SUCCESS);
    EXPECT_EQ(button_, 1);
}

} // namespace

namespace {

// Measures by the stub's counters that its handlers are called once per request, and that a
// request the stub answers does not get the framework's answer as well.
TEST_F(CamFrameTest, TheCamerasOwnHandlersSeeEachRequestFirst)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    const int control = stubCounters().cameraControl, data = stubCounters().cameraData;
    EXPECT_EQ(pin->setState(KSSTATE_PAUSE), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().cameraControl, control + 1);
    auto read = pin->startRead(image);
    EXPECT_EQ(stubCounters().cameraData, data + 1);
    read->cancel();
    EXPECT_EQ(read->wait(), STATUS_CANCELLED);

    KSALLOCATOR_FRAMING framing{};
    ULONG returned = 0;
    const auto framingOf = [&] {
        EXPECT_EQ(pin->getProperty(ks::propertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING,
                                   sizeof(KSPROPERTY), {reinterpret_cast<uint8_t *>(&framing), sizeof framing},
                                   returned),
                  STATUS_SUCCESS);
        return framing.Frames;
    };
    // The same query is sent twice. While the stub answers, its number of frames comes back; after
    // that the framework's 3 does. cameraTook must then be 1, since only the first was taken.
    setStubAnswersFraming(true);
    EXPECT_EQ(framingOf(), stubFramingFrames) << "the camera took the request";
    setStubAnswersFraming(false);
    EXPECT_EQ(framingOf(), 3u) << "the framework's answer";
    EXPECT_EQ(stubCounters().cameraTook, 1);
}

// A camera with a sync pipe beside its data pipe: each frame's sync byte
// also travels in its data packet, after the header byte.
class SyncedCamera : public usb::testing::TestDevice {
public:
    SyncedCamera()
    {
        device_ = usb::testing::deviceDescriptor(0xF1C7, 0x401B);
        config_ = usb::testing::configuration({{0x81, 1, 64}, {0x83, 1, 1}});
    }
    size_t isochronousPacket(uint8_t endpoint, uint32_t frame, std::span<uint8_t> buffer, USBD_STATUS &status) override
    {
        status = USBD_STATUS_SUCCESS;
        // The high bit is set and the low 7 bits are the bus frame number: frame 5 gives 0x85 and
        // frame 300 gives 0xAC. Both pipes compute the byte from the frame alone, so equal bytes
        // mean that two packets were sent in the same frame, up to a repeat after 128.
        const auto mark = static_cast<uint8_t>(0x80 | (frame & 0x7F));
        if (endpoint == 0x83) {
            buffer[0] = mark;
            return 1;
        }
        buffer[0] = 0xFF; // a filler for the camera
        buffer[1] = mark;
        return 2;
    }
};

// Runs a second device beside the fixture's camera on the same driver. The product number differs,
// so that bind() finds this one.
TEST_F(CamFrameTest, ASyncPipeRidesInTheRingBesideTheDataPipe)
{
    setStubPipeEntries({camframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                        camframePipeEntry(CAMFRAME_PIPE_SYNC, CAMFRAME_ASSOC_VIDEO)});
    setStubSetting(std::nullopt);
    PDEVICE_OBJECT pdo = bus_->plug(std::make_unique<SyncedCamera>());
    EXPECT_EQ(machine().pnp().addDevice(driver_, pdo), STATUS_SUCCESS);
    EXPECT_EQ(machine().pnp().send(pdo, kernel::PnpRequest::Start), STATUS_SUCCESS);
    streaming::Adapter *synced = host_.bind("USB\\VID_F1C7&PID_401B");
    ASSERT_NE(synced, nullptr);
    NTSTATUS status;
    auto pin = host_.openPin(synced, 0, stubFormat(), status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    const size_t before = bus_->urbs(pdo, URB_FUNCTION_ISOCH_TRANSFER);
    {
        // Both pipes start at the same virtual time, so each slot's sync and
        // data requests begin on one bus frame however slow the machine.
        const std::lock_guard still(clock_);
        EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    }
    // Three rounds of 32 sync packets. Each ring slot sends one sync and one data request, which
    // gives the 3 * 2 = 6 requests expected below.
    while (stubCounters().syncPackets < 3 * 32)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(bus_->urbs(pdo, URB_FUNCTION_ISOCH_TRANSFER) - before, 6u) << "a sync and a data request a slot";
    EXPECT_GT(stubCounters().syncMatched, 0) << "packet i of the sync area goes with data packet i";
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(pin->close(), STATUS_SUCCESS);
    // The fixture's destructor removes only its own camera, so this device is removed here, and
    // the stub's entries and setting are put back.
    machine().pnp().send(pdo, kernel::PnpRequest::Remove);
    setStubPipeEntries({});
    setStubSetting(13);
}

} // namespace

namespace {

// A range that is malformed, with a wrong size field or too few bytes, is an invalid parameter,
// while a sound range that fits no format of the pin is no match. The second half checks that the
// host refuses bad property requests itself.
TEST_F(CamFrameTest, TheHostIntersectsRangesAndKeepsToThePropertyTables)
{
    struct Case {
        const char *what;
        ULONG stream;
        std::function<void(std::vector<uint8_t> &)> spoil;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"the pin's own format", 0, [](std::vector<uint8_t> &) {}, STATUS_SUCCESS},
        {"another specifier", 0,
         [](std::vector<uint8_t> &r) { reinterpret_cast<KSDATARANGE *>(r.data())->Specifier = ks::mediaTypeVideo; },
         STATUS_NO_MATCH},
        {"a pin without formats", 1, [](std::vector<uint8_t> &) {}, STATUS_NO_MATCH},
        {"a size field that is not the range's", 0,
         [](std::vector<uint8_t> &r) { reinterpret_cast<KSDATARANGE *>(r.data())->FormatSize += 1; },
         STATUS_INVALID_PARAMETER},
        {"shorter than a format", 0, [](std::vector<uint8_t> &r) { r.resize(sizeof(KSDATARANGE) - 1); },
         STATUS_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a fresh copy, so no change carries over to the next row.
        std::vector<uint8_t> range = stubFormat();
        c.spoil(range);
        NTSTATUS status;
        const std::vector<uint8_t> format = host_.intersect(adapter_, c.stream, range, status);
        EXPECT_EQ(status, c.status);
        // A refusal must also leave the result empty, not a partly built format.
        EXPECT_EQ(format, c.status == STATUS_SUCCESS ? stubFormat() : std::vector<uint8_t>());
    }

    auto pin = openCapture();
    ASSERT_TRUE(pin);
    const int seen = stubCounters().cameraControl;
    KSALLOCATOR_FRAMING framing{};
    EXPECT_EQ(pin->setProperty(ks::propertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, sizeof(KSPROPERTY),
                               {reinterpret_cast<uint8_t *>(&framing), sizeof framing}),
              STATUS_INVALID_DEVICE_REQUEST)
        << "a property that can only be read";
    EXPECT_EQ(pin->setProperty(ks::propertySetDroppedFrames, 5, sizeof(KSPROPERTY),
                               {reinterpret_cast<uint8_t *>(&framing), sizeof framing}),
              STATUS_NOT_FOUND);
    // An unchanged count shows that neither request reached the stub's control handler.
    EXPECT_EQ(stubCounters().cameraControl, seen) << "refused before the minidriver";
}

// Both cameras have the same hardware id, so only the friendly name and the device object tell
// them apart. The fixture's camera was started first and is listed first.
TEST_F(CamFrameTest, FiltersAreListedByTheFriendlyNameTheirInstallationWrote)
{
    usb::PortOptions options;
    options.friendlyName = "Gate camera";
    PDEVICE_OBJECT named = bus_->plug(std::make_unique<usb::SimulatedCamera>(), options);
    EXPECT_EQ(machine().pnp().addDevice(driver_, named), STATUS_SUCCESS);
    EXPECT_EQ(machine().pnp().send(named, kernel::PnpRequest::Start), STATUS_SUCCESS);
    for (const GUID &category : {ks::categoryVideo, ks::categoryCapture}) {
        const auto filters = host_.filters(category);
        ASSERT_EQ(filters.size(), 2u);
        EXPECT_EQ(filters[0].friendlyName, "USB\\VID_F1C7&PID_401A") << "no name written: the hardware id";
        EXPECT_EQ(filters[1].friendlyName, "Gate camera");
        EXPECT_EQ(filters[1].hardwareId, "USB\\VID_F1C7&PID_401A");
        EXPECT_EQ(filters[1].adapter->physicalDevice(), named);
    }
    EXPECT_EQ(machine().pnp().send(named, kernel::PnpRequest::Remove), STATUS_SUCCESS);
}

} // namespace

namespace {

// An adapter request carrying a Plug and Play packet of that minor code
// (none: no packet).
NTSTATUS unknownCommand(streaming::Adapter *adapter, std::optional<UCHAR> minor)
{
    PIRP irp = nullptr;
    if (minor) {
        // A newly allocated packet has no current stack location. Moving to the next one makes it
        // valid to fill in the codes the adapter will look at.
        irp = IoAllocateIrp(2, FALSE);
        IoSetNextIrpStackLocation(irp);
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        stack->MajorFunction = IRP_MJ_PNP;
        stack->MinorFunction = *minor;
    }
    const NTSTATUS status = adapter->adapterRequest(SRB_UNKNOWN_DEVICE_COMMAND,
                                                    [irp](HW_STREAM_REQUEST_BLOCK &srb) { srb.Irp = irp; });
    // The packet only travels inside the request block and is never sent down a device stack, so
    // it is still owned here and has to be freed, even when the answer was pending.
    if (irp != nullptr)
        IoFreeIrp(irp);
    return status;
}

// Sends commands the framework does not handle, or handles without any work, and checks each
// answer. The device's state is read at the end to show that it is still started.
TEST_F(CamFrameTest, AdapterCommands)
{
    struct Case {
        const char *what;
        std::function<NTSTATUS()> send;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"paging out", [&] { return adapter_->adapterRequest(SRB_PAGING_OUT_DRIVER); }, STATUS_SUCCESS},
        {"open device instance", [&] { return adapter_->adapterRequest(SRB_OPEN_DEVICE_INSTANCE); },
         STATUS_NOT_IMPLEMENTED},
        {"device property", [&] { return adapter_->adapterRequest(SRB_GET_DEVICE_PROPERTY); }, STATUS_NOT_IMPLEMENTED},
        {"initialization complete", [&] { return adapter_->adapterRequest(SRB_INITIALIZATION_COMPLETE); },
         STATUS_NOT_IMPLEMENTED},
        {"a command past the table", [&] { return adapter_->adapterRequest(static_cast<SRB_COMMAND>(0x1FF)); },
         STATUS_NOT_IMPLEMENTED},
        {"unknown, without a packet", [&] { return unknownCommand(adapter_, std::nullopt); }, STATUS_NOT_IMPLEMENTED},
        {"unknown, a capabilities query", [&] { return unknownCommand(adapter_, IRP_MN_QUERY_CAPABILITIES); },
         STATUS_NOT_IMPLEMENTED},
        {"unknown, a removal: left as it came", [&] { return unknownCommand(adapter_, IRP_MN_REMOVE_DEVICE); },
         STATUS_PENDING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.send(), c.status);
    }
    auto *dev = static_cast<camframe::Device *>(adapter_->extension());
    EXPECT_EQ(dev->State, camframe::deviceStarted) << "none of them changes the device";
}

// The rows form one sequence on one pin: each starts in the state the one before left. Moving a
// row changes what the later ones see, as with the two state queries that expect different answers
// in stop and in pause.
TEST_F(CamFrameTest, ControlRequests)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    // Turns a comparison into a status, so that it fits the table. It is used to show that the
    // refused state 7 did not replace pause.
    const auto stateIs = [&](KSSTATE expected) {
        KSSTATE state;
        pin->getState(state);
        return state == expected ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    };
    // Declared outside the table because the dropped-frames row fills them and they are checked
    // after the loop.
    std::vector<uint8_t> dropped(sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S));
    ULONG returned = 0;
    struct Case {
        const char *what;
        std::function<NTSTATUS()> send;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"state in stop",
         [&] {
             KSSTATE state;
             return pin->getState(state);
         },
         STATUS_SUCCESS},
        {"to acquire", [&] { return pin->setState(KSSTATE_ACQUIRE); }, STATUS_SUCCESS},
        {"to pause", [&] { return pin->setState(KSSTATE_PAUSE); }, STATUS_SUCCESS},
        {"state in pause",
         [&] {
             KSSTATE state;
             return pin->getState(state);
         },
         STATUS_NO_DATA_DETECTED},
        {"to a state there is not", [&] { return pin->setState(static_cast<KSSTATE>(7)); }, STATUS_NOT_IMPLEMENTED},
        {"... which is not stored", [&] { return stateIs(KSSTATE_PAUSE); }, STATUS_SUCCESS},
        {"open master clock", [&] { return pin->sendControl(SRB_OPEN_MASTER_CLOCK); }, STATUS_NOT_IMPLEMENTED},
        {"set property", [&] { return pin->sendControl(SRB_SET_STREAM_PROPERTY); }, STATUS_NOT_IMPLEMENTED},
        {"indicate master clock", [&] { return pin->indicateMasterClock(reinterpret_cast<HANDLE>(1)); },
         STATUS_SUCCESS},
        {"dropped frames",
         [&] {
             return pin->getProperty(ks::propertySetDroppedFrames, KSPROPERTY_DROPPEDFRAMES_CURRENT,
                                     sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S), dropped, returned);
         },
         STATUS_SUCCESS},
        {"a write on the capture stream", [&] { return pin->write(std::vector<uint8_t>{1}); }, STATUS_NOT_IMPLEMENTED},
        {"to stop", [&] { return pin->setState(KSSTATE_STOP); }, STATUS_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.send(), c.status);
    }
    EXPECT_EQ(returned, sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S));
    KSPROPERTY_DROPPEDFRAMES_CURRENT_S answer;
    // Copied out because a byte vector makes no promise about the alignment the structure needs.
    std::memcpy(&answer, dropped.data(), sizeof answer);
    EXPECT_EQ(answer.AverageFrameSize, image);

    // A still stream fed from the capture pipe refuses a state once the
    // capture stream is gone.
    NTSTATUS status;
    // The still pin must be opened while the capture pin is there; only afterwards is the capture
    // pin closed, which leaves the still stream without its source.
    auto still = host_.openPin(adapter_, 1, stubFormat(), status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(pin->close(), STATUS_SUCCESS);
    EXPECT_EQ(still->setState(KSSTATE_RUN), STATUS_INVALID_PARAMETER);
}

// Each row starts from the power state the row before it left. Only a direct step from D0 to D3
// saves and stops the stream: going through D1 saves nothing, yet D3 to D0 restores in both cases.
// The invalid state leaves D0 in place.
TEST_F(CamFrameTest, PowerMatrix)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto *dev = static_cast<camframe::Device *>(adapter_->extension());
    auto *chan = dev->Channels[0];
    struct Case {
        const char *what;
        DEVICE_POWER_STATE to;
        bool portEnabled;
        NTSTATUS status;
        int saved, restored; // calls the change makes
        ULONG state;         // the power state after it
        bool isoStopped;
    };
    const Case cases[] = {
        {"D0 to D0: nothing", PowerDeviceD0, true, STATUS_SUCCESS, 0, 0, PowerDeviceD0, false},
        {"D0 to D1: the state only", PowerDeviceD1, true, STATUS_SUCCESS, 0, 0, PowerDeviceD1, false},
        {"D1 to D3: the state only", PowerDeviceD3, true, STATUS_SUCCESS, 0, 0, PowerDeviceD3, false},
        {"D3 to D0: restored", PowerDeviceD0, true, STATUS_SUCCESS, 0, 1, PowerDeviceD0, false},
        {"D0 to D3: saved, the stream stopped", PowerDeviceD3, true, STATUS_SUCCESS, 1, 0, PowerDeviceD3, true},
        {"D3 to D0: restored, the stream started", PowerDeviceD0, true, STATUS_SUCCESS, 0, 1, PowerDeviceD0, false},
        {"D0 to D2", PowerDeviceD2, true, STATUS_SUCCESS, 0, 0, PowerDeviceD2, false},
        {"D2 to D0: the state only", PowerDeviceD0, true, STATUS_SUCCESS, 0, 0, PowerDeviceD0, false},
        {"a state there is not", PowerDeviceMaximum, true, STATUS_INVALID_PARAMETER, 0, 0, PowerDeviceD0, false},
        {"D0 to D3 again", PowerDeviceD3, true, STATUS_SUCCESS, 1, 0, PowerDeviceD3, true},
        {"D3 to D0 on a disabled port: nothing restored", PowerDeviceD0, false, STATUS_SUCCESS, 0, 0, PowerDeviceD0,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.portEnabled)
            bus_->disablePort(pdo_);
        const int saved = stubCounters().saveState, restored = stubCounters().restoreState;
        EXPECT_EQ(adapter_->adapterRequest(SRB_CHANGE_POWER_STATE,
                                           [&c](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.DeviceState = c.to; }),
                  c.status);
        EXPECT_EQ(stubCounters().saveState - saved, c.saved);
        EXPECT_EQ(stubCounters().restoreState - restored, c.restored);
        EXPECT_EQ(dev->PowerState, c.state);
        EXPECT_EQ(camframe::isSet(chan->IsoStopped), c.isoStopped);
    }
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS);
}

} // namespace

namespace {

TEST_F(CamFrameTest, TheCameraCountsTheFramesThatLostAPacket)
{
    auto pin = openCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->setState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->startRead(image);
    ASSERT_EQ(first->wait(), STATUS_SUCCESS);
    EXPECT_EQ(camera_->framesLost(), 0u) << "the ring covers every frame";
    // One ring slot stays with the bus: the other alone leaves gaps.
    usb::Fault hold;
    hold.action = usb::Fault::Action::Hold;
    hold.function = URB_FUNCTION_ISOCH_TRANSFER;
    bus_->injectFault(pdo_, hold);
    while (camera_->framesLost() < 2)
        std::this_thread::sleep_for(1ms);
    EXPECT_GT(bus_->isochronousStatistics(pdo_).lostFrames, 0u);
    PVOID cam = static_cast<PUCHAR>(adapter_->extension()) + camframe::deviceRecordSize;
    UCHAR counter[2] = {};
    ULONG length = sizeof counter;
    ASSERT_EQ(CamFrameVendorRequest(cam, 0, 0, 0x8627, counter, &length, TRUE, nullptr, nullptr), STATUS_SUCCESS);
    const uint32_t lost = counter[0] | counter[1] << 8;
    EXPECT_GE(lost, 2u) << "the statistics register counts them";
    EXPECT_LE(lost, camera_->framesLost());
    EXPECT_EQ(pin->setState(KSSTATE_STOP), STATUS_SUCCESS) << "the abort ends the held request";
}

} // namespace
