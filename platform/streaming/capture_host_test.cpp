// The capture host against the stream class and a minidriver: the pin's
// formats and the data intersection, opening, running and closing a
// stream, frames read end to end with their data and time stamps, reads the
// minidriver fails, cancels, times out, ends at close or at surprise
// removal, and property requests routed past the pin's and the device's
// tables.

#include "platform/streaming/capture_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/streaming/testing/stream_rig.h"

namespace streaming::testing {
namespace {

using namespace std::chrono_literals;
using Commands = std::vector<SRB_COMMAND>;

// FrameInterval counts 100-nanosecond units, the unit of stream times: 400000 of them would be 40
// ms.
constexpr std::chrono::nanoseconds OneFrame{FrameInterval * 100};

class CaptureHostTest : public StreamRig {
protected:
    // Tests of this fixture begin with a started device; the fixtures that script the minidriver
    // before the start derive from StreamRig directly and start it in the test.
    void SetUp() override { ASSERT_EQ(StartDevice(), STATUS_SUCCESS); }

    std::unique_ptr<Pin> OpenPin(NTSTATUS expected = STATUS_SUCCESS, ULONG stream = 0,
                                 std::vector<uint8_t> format = TestFormat())
    {
        // STATUS_PENDING is a value no test here expects, so an open that left the status unset
        // would fail the comparison.
        NTSTATUS status = STATUS_PENDING;
        auto pin = host_.OpenPin(adapter_, stream, format, status);
        EXPECT_EQ(status, expected);
        // A pin comes back exactly when the open succeeds, so a test that expects a refusal can
        // ignore the result.
        EXPECT_EQ(pin != nullptr, NT_SUCCESS(expected));
        return pin;
    }

    static std::vector<uint8_t> Frame(LONGLONG n, size_t bytes)
    {
        std::vector<uint8_t> f(bytes);
        for (size_t i = 0; i < bytes; ++i)
            f[i] = FrameByte(n, i);
        return f;
    }
};

TEST_F(CaptureHostTest, ThePinsRangesAndTheFormatTheMinidriverGivesForOne)
{
    // Stream 0 lists one RGB24 range; stream 1 does not exist and gives an empty list rather than
    // an error.
    EXPECT_EQ(Rgb24Ranges(*adapter_, 0), std::vector<std::vector<uint8_t>>{TestRange()});
    EXPECT_TRUE(Rgb24Ranges(*adapter_, 1).empty());

    NTSTATUS status;
    const size_t asked = minidriverLog().commands.size();
    EXPECT_EQ(host_.Intersect(adapter_, 0, TestRange(), status), TestFormat());
    EXPECT_EQ(status, STATUS_SUCCESS);
    // Asked the size first, then the format.
    EXPECT_EQ(CommandsFrom(asked), (Commands{SRB_GET_DATA_INTERSECTION, SRB_GET_DATA_INTERSECTION}));

    // A range of the pin's kind the minidriver has no format in: its answer.
    std::vector<uint8_t> other = TestRange();
    // The width is not part of the host's check, which compares only the three identifiers, so
    // this range reaches the minidriver. Its STATUS_NO_MATCH answers the size query, and no second
    // query follows.
    reinterpret_cast<KS_DATARANGE_VIDEO *>(other.data())->VideoInfoHeader.bmiHeader.biWidth = 640;
    EXPECT_TRUE(host_.Intersect(adapter_, 0, other, status).empty());
    EXPECT_EQ(status, STATUS_NO_MATCH);
    // Ranges the host refuses itself never reach the minidriver.
    const size_t seen = minidriverLog().commands.size();
    std::vector<uint8_t> notOffered = TestRange();
    // A format specifier in the place of the subformat matches nothing the pin lists, so the host
    // answers STATUS_NO_MATCH itself.
    reinterpret_cast<KSDATARANGE *>(notOffered.data())->SubFormat = ks::FormatVideoInfo;
    EXPECT_TRUE(host_.Intersect(adapter_, 0, notOffered, status).empty());
    EXPECT_EQ(status, STATUS_NO_MATCH);
    EXPECT_TRUE(host_.Intersect(adapter_, 1, TestRange(), status).empty());
    EXPECT_EQ(status, STATUS_INVALID_PARAMETER);
    const std::vector<uint8_t> range = TestRange();
    // The record is cut 4 bytes after its header but its size field still gives the full length;
    // for a range the two must be equal.
    EXPECT_TRUE(host_.Intersect(adapter_, 0, std::span(range).first(sizeof(KSDATARANGE) + 4), status).empty());
    EXPECT_EQ(status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(CommandsFrom(seen), Commands{});
}

TEST_F(CaptureHostTest, APinOpensInTheFormatRunsAndCloses)
{
    const size_t seen = minidriverLog().commands.size();
    auto pin = OpenPin();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->Stream(), 0u);
    EXPECT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    KSSTATE state = KSSTATE_STOP;
    EXPECT_EQ(pin->GetState(state), STATUS_SUCCESS);
    EXPECT_EQ(state, KSSTATE_RUN);
    EXPECT_EQ(pin->IndicateMasterClock(reinterpret_cast<HANDLE>(0x40)), STATUS_SUCCESS);
    EXPECT_TRUE(minidriverLog().masterClock);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(CommandsFrom(seen), (Commands{SRB_OPEN_STREAM, SRB_SET_STREAM_STATE, SRB_SET_STREAM_STATE,
                                            SRB_GET_STREAM_STATE, SRB_INDICATE_MASTER_CLOCK, SRB_CLOSE_STREAM}));

    // A closed pin sends nothing more.
    const size_t closed = minidriverLog().commands.size();
    std::vector<uint8_t> value(sizeof(LONG));
    ULONG returned = 0;
    // Close has cleared the pin's stream pointer, so each of these calls returns before a request
    // is made. GetState still writes its out value, KSSTATE_STOP.
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_INVALID_HANDLE);
    EXPECT_EQ(pin->GetState(state), STATUS_INVALID_HANDLE);
    EXPECT_EQ(pin->GetProperty(TestStreamSet, 0, sizeof(KSPROPERTY), value, returned), STATUS_INVALID_HANDLE);
    EXPECT_EQ(pin->Write(value), STATUS_INVALID_HANDLE);
    EXPECT_EQ(pin->Close(), STATUS_INVALID_HANDLE);
    EXPECT_EQ(CommandsFrom(closed), Commands{});
}

TEST_F(CaptureHostTest, FormatsAndStreamsThePinDoesNotHaveOpenNothing)
{
    const size_t seen = minidriverLog().commands.size();
    std::vector<uint8_t> other = TestFormat();
    reinterpret_cast<KSDATAFORMAT *>(other.data())->SubFormat = ks::FormatVideoInfo;
    OpenPin(STATUS_NO_MATCH, 0, other);
    OpenPin(STATUS_INVALID_PARAMETER, 1);
    const std::vector<uint8_t> format = TestFormat();
    OpenPin(STATUS_INVALID_PARAMETER, 0, std::vector<uint8_t>(format.begin(), format.begin() + 40));
    std::vector<uint8_t> claims = TestFormat();
    // The size field now claims one byte more than the client gave; accepting it would let a
    // reader of the format run past its end.
    reinterpret_cast<KSDATAFORMAT *>(claims.data())->FormatSize += 1;
    OpenPin(STATUS_INVALID_PARAMETER, 0, claims);
    EXPECT_EQ(CommandsFrom(seen), Commands{});
}

TEST_F(CaptureHostTest, TheMinidriversRefusalsReachTheCaller)
{
    minidriverScript().openStream = STATUS_INSUFFICIENT_RESOURCES;
    OpenPin(STATUS_INSUFFICIENT_RESOURCES);

    minidriverScript().openStream = STATUS_SUCCESS;
    minidriverScript().setState = STATUS_DEVICE_NOT_READY;
    std::vector<uint8_t> format;
    NTSTATUS status;
    const size_t seen = minidriverLog().commands.size();
    EXPECT_EQ(host_.OpenRunning(adapter_, 0, TestRange(), format, status), nullptr);
    EXPECT_EQ(status, STATUS_DEVICE_NOT_READY);
    // The pin it opened is closed again.
    EXPECT_EQ(CommandsFrom(seen), (Commands{SRB_GET_DATA_INTERSECTION, SRB_GET_DATA_INTERSECTION, SRB_OPEN_STREAM,
                                            SRB_SET_STREAM_STATE, SRB_CLOSE_STREAM}));

    minidriverScript().setState = STATUS_SUCCESS;
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    minidriverScript().read = STATUS_DEVICE_DATA_ERROR;
    // The minidriver refuses at once, so the read is complete when StartRead returns; the failure
    // shows only in its status.
    auto read = pin->StartRead(FrameBytes);
    EXPECT_TRUE(read->Done());
    EXPECT_EQ(read->Wait(), STATUS_DEVICE_DATA_ERROR);
    EXPECT_TRUE(read->data().empty());

    // A write the capture pin does not take.
    const std::vector<uint8_t> bytes(16, 1);
    EXPECT_EQ(pin->Write(bytes), STATUS_NOT_SUPPORTED);

    // The pin gives up its stream whatever the close returns, which is why the second Close
    // reports an invalid handle instead of busy.
    minidriverScript().closeStream = STATUS_DEVICE_BUSY;
    EXPECT_EQ(pin->Close(), STATUS_DEVICE_BUSY);
    EXPECT_EQ(pin->Close(), STATUS_INVALID_HANDLE);
}

TEST_F(CaptureHostTest, AFrameIsReadWithItsDataTimeAndNumber)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    // The start from which the frame times are counted: frame 0 is due at running + 1 interval,
    // frame 2 at running + 3.
    const LONGLONG running = machine().clock().Now();
    auto first = pin->StartRead(FrameBytes);
    // One millisecond short of the first frame the read must still be waiting; the last
    // millisecond completes it.
    Pass(OneFrame - 1ms);
    EXPECT_FALSE(first->Done());
    Pass(1ms);
    ASSERT_TRUE(first->Done());
    EXPECT_EQ(first->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(first->Header().DataUsed, FrameBytes);
    EXPECT_TRUE(std::ranges::equal(first->data(), Frame(0, FrameBytes)));
    EXPECT_EQ(first->Header().PresentationTime.Time, running + FrameInterval);
    EXPECT_EQ(first->Header().Duration, FrameInterval);
    EXPECT_EQ(first->Header().OptionsFlags,
              KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID);
    EXPECT_EQ(first->FrameInfo().PictureNumber, 0);
    EXPECT_EQ(first->FrameInfo().DropCount, 0);

    // A frame with no read waiting is dropped; the next read gets the one
    // after, on the master clock's time, and the count of the drop.
    Pass(OneFrame);
    ASSERT_EQ(pin->IndicateMasterClock(reinterpret_cast<HANDLE>(0x40)), STATUS_SUCCESS);
    auto third = pin->StartRead(FrameBytes);
    Pass(OneFrame);
    ASSERT_TRUE(third->Done());
    EXPECT_EQ(third->Wait(), STATUS_SUCCESS);
    EXPECT_TRUE(std::ranges::equal(third->data(), Frame(2, FrameBytes)));
    // Frame 0 went to the first read, frame 1 was dropped and frame 2 came at the third interval;
    // numbers count from 0, hence picture 2 with one drop.
    EXPECT_EQ(third->Header().PresentationTime.Time, running + 3 * FrameInterval);
    EXPECT_EQ(third->FrameInfo().PictureNumber, 2);
    EXPECT_EQ(third->FrameInfo().DropCount, 1);

    KSPROPERTY_DROPPEDFRAMES_CURRENT_S dropped{};
    ULONG returned = 0;
    EXPECT_EQ(pin->GetProperty(ks::PropertySetDroppedFrames, KSPROPERTY_DROPPEDFRAMES_CURRENT, sizeof(KSPROPERTY),
                               std::span(reinterpret_cast<uint8_t *>(&dropped), sizeof dropped), returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, sizeof dropped);
    // The property counts the frames gone by, 0, 1 and 2, so it gives 3 where the last frame's own
    // number is 2.
    EXPECT_EQ(dropped.PictureNumber, 3);
    EXPECT_EQ(dropped.DropCount, 1);
    EXPECT_EQ(minidriverLog().lastPropertySetIndex, 0u);
}

TEST_F(CaptureHostTest, AReadSmallerThanAFrameGetsItsOwnSize)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto read = pin->StartRead(1000);
    Pass(OneFrame);
    ASSERT_EQ(read->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(read->data().size(), 1000u);
    EXPECT_TRUE(std::ranges::equal(read->data(), Frame(0, 1000)));
}

TEST_F(CaptureHostTest, ACancelledReadEndsCancelledOnce)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto read = pin->StartRead(FrameBytes);
    EXPECT_FALSE(read->Done());
    // No time passes here, so no frame can complete the read; its end comes from the cancellation
    // alone, already in effect when Cancel returns.
    read->Cancel();
    ASSERT_TRUE(read->Done());
    EXPECT_EQ(read->Wait(), STATUS_CANCELLED);
    EXPECT_TRUE(read->data().empty());
    EXPECT_EQ(minidriverLog().cancels, 1);
    EXPECT_EQ(minidriverLog().waitingReads, 0u);
    // A read that ended is not cancelled again.
    read->Cancel();
    EXPECT_EQ(minidriverLog().cancels, 1);
    // The next frame goes to the next read.
    auto next = pin->StartRead(FrameBytes);
    Pass(OneFrame);
    EXPECT_EQ(next->Wait(), STATUS_SUCCESS);
    // The cancelled read used up no frame: the first one is due only now and has number 0.
    EXPECT_EQ(next->FrameInfo().PictureNumber, 0);
}

TEST_F(CaptureHostTest, AReadOutlivingItsTimeOutGoesToTheMinidriversHandler)
{
    // In whole seconds, counted down by the adapter's one-second ticker: 1 is left after the first
    // second and 0 after the next, when the minidriver's handler is called.
    minidriverScript().readTimeout = 2;
    auto pin = OpenPin();
    ASSERT_NE(pin, nullptr);
    // Paused and never run, so no frame comes to complete the read before its time-out.
    ASSERT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    auto read = pin->StartRead(FrameBytes);
    Pass(1s);
    EXPECT_FALSE(read->Done());
    EXPECT_EQ(adapter_->Timeouts(), 0u);
    Pass(1s);
    ASSERT_TRUE(read->Done());
    EXPECT_EQ(read->Wait(), STATUS_IO_TIMEOUT);
    EXPECT_EQ(adapter_->Timeouts(), 1u);
    EXPECT_EQ(minidriverLog().timeouts, 1);
    // A read without a time-out waits as long as it takes.
    minidriverScript().readTimeout = 0;
    auto patient = pin->StartRead(FrameBytes);
    Pass(5s);
    EXPECT_FALSE(patient->Done());
    // Cancelled here because the Read is destroyed before the pin and its destructor waits for
    // completion, which no frame or time-out would bring.
    patient->Cancel();
    EXPECT_EQ(patient->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(adapter_->Timeouts(), 1u);
}

// The frames come from another processor while the client waits, or
// cancels: each read ends once, with its frame or cancelled.
TEST_F(CaptureHostTest, AFrameFromAnotherThreadEndsTheReadWaitedFor)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto read = pin->StartRead(FrameBytes);
    // Simulated time is moved on by a second thread while this one goes into Wait. The read may
    // complete before or after the wait begins, and both orders must end the same.
    std::thread frames([this] { Pass(OneFrame); });
    EXPECT_EQ(read->Wait(), STATUS_SUCCESS);
    frames.join();
    EXPECT_TRUE(std::ranges::equal(read->data(), Frame(0, FrameBytes)));
}

TEST_F(CaptureHostTest, ACancelRacingTheFrameEndsTheReadOnce)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    // Which side wins can differ from round to round, so the race is run 40 times; a single round
    // would test just one order.
    for (int i = 0; i < 40; ++i) {
        auto read = pin->StartRead(FrameBytes);
        std::thread frames([this] { Pass(OneFrame); });
        read->Cancel();
        frames.join();
        const NTSTATUS status = read->Wait();
        EXPECT_TRUE(status == STATUS_SUCCESS || status == STATUS_CANCELLED) << i << " " << std::hex << status;
        // A read that ended cancelled may carry no data, and one that succeeded must carry some; a
        // mix of the two would mean both sides had a hand in completing it.
        EXPECT_EQ(read->data().empty(), status == STATUS_CANCELLED) << i;
    }
    EXPECT_EQ(minidriverLog().waitingReads, 0u);
}

TEST_F(CaptureHostTest, ReadsTheMinidriverEndsAtCloseEndCancelled)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto first = pin->StartRead(FrameBytes);
    auto second = pin->StartRead(FrameBytes);
    EXPECT_EQ(minidriverLog().waitingReads, 2u);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    for (Read *read : {first.get(), second.get()}) {
        ASSERT_TRUE(read->Done());
        EXPECT_EQ(read->Wait(), STATUS_CANCELLED);
        EXPECT_TRUE(read->data().empty());
    }
    // The stream's frames stopped with it.
    Pass(3 * OneFrame);
    // A frame that comes with no read waiting counts as dropped, so zero after three intervals
    // shows that none were made.
    EXPECT_EQ(minidriverLog().droppedFrames, 0);
}

// Reads the minidriver leaves waiting at close: the class cancels them
// before the stream goes, and ends what is still left itself, so that no
// read outlives the stream it was sent on.
class CloseWithReadsLeft : public StreamRig, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseWithReadsLeft, EndsThemCancelled)
{
    // The parameter decides whether the minidriver has a cancel handler; with none, the class has
    // to end the read itself. Both settings are made before the device starts.
    minidriverScript().cancels = GetParam();
    minidriverScript().completesOnClose = false;
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto read = pin->StartRead(FrameBytes);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    ASSERT_TRUE(read->Done());
    EXPECT_EQ(read->Wait(), STATUS_CANCELLED);
    // The handler is called once where there is one; the client sees STATUS_CANCELLED in both
    // cases.
    EXPECT_EQ(minidriverLog().cancels, GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(StreamClass, CloseWithReadsLeft, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return p.param ? "WithCancelHandler" : "WithoutCancelHandler";
                         });

TEST_F(CaptureHostTest, SurpriseRemovalMidReadEndsTheReadsTheMinidriverHeld)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto read = pin->StartRead(FrameBytes);
    // Half an interval leaves the read waiting, so it is the removal that ends it.
    Pass(OneFrame / 2);
    EXPECT_EQ(Pnp(kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    ASSERT_TRUE(read->Done());
    EXPECT_EQ(read->Wait(), STATUS_DEVICE_REMOVED);
    EXPECT_TRUE(read->data().empty());
    // No frame comes after the removal.
    Pass(3 * OneFrame);
    EXPECT_EQ(minidriverLog().droppedFrames, 0);
    // The client closes its pin before the device goes.
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
}

// A minidriver that keeps its reads at surprise removal: by the removal at
// the latest the class ends them, since the adapter and the stream go.
class RemovalWithReadsLeft : public StreamRig {};

TEST_F(RemovalWithReadsLeft, TheRemovalEndsThem)
{
    minidriverScript().completesOnRemoval = false;
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    auto read = pin->StartRead(FrameBytes);
    EXPECT_EQ(Pnp(kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    // The removal freed the stream object, so the pin must drop its pointer; otherwise its
    // destructor would try to close a stream that no longer exists.
    pin->Abandon();
    ASSERT_TRUE(read->Done());
    // The read owns its request and buffers, so its status can be fetched after the adapter is
    // gone. Only success is ruled out, not a particular error demanded.
    EXPECT_NE(read->Wait(), STATUS_SUCCESS);
}

// Closing the pin ends it for reads as for every other call.
TEST_F(CaptureHostTest, AReadOnAClosedPinFailsWithoutReachingTheMinidriver)
{
    auto pin = OpenRunning();
    ASSERT_NE(pin, nullptr);
    ASSERT_EQ(pin->Close(), STATUS_SUCCESS);
    const size_t seen = minidriverLog().commands.size();
    // StartRead gives a read that was complete from the start instead of sending one, so Wait
    // returns at once.
    auto read = pin->StartRead(FrameBytes);
    if (read != nullptr) {
        ASSERT_TRUE(read->Done());
        EXPECT_EQ(read->Wait(), STATUS_INVALID_HANDLE);
    }
    EXPECT_EQ(CommandsFrom(seen), Commands{});
}

TEST_F(CaptureHostTest, PinPropertiesGoToTheMinidriverWithTheirSetsIndex)
{
    auto pin = OpenPin();
    ASSERT_NE(pin, nullptr);
    LONG value = -5;
    auto bytes = std::span(reinterpret_cast<uint8_t *>(&value), sizeof value);
    EXPECT_EQ(pin->SetProperty(TestStreamSet, 0, sizeof(KSPROPERTY), bytes), STATUS_SUCCESS);
    EXPECT_EQ(minidriverLog().streamValue, -5);
    // Index 1 is the set's place in the pin's table; the host found it during the check and passes
    // it on with the request.
    EXPECT_EQ(minidriverLog().lastPropertySetIndex, 1u);
    // Cleared so that the -5 read back can only have come from the minidriver.
    value = 0;
    ULONG returned = 0;
    EXPECT_EQ(pin->GetProperty(TestStreamSet, 0, sizeof(KSPROPERTY), bytes, returned), STATUS_SUCCESS);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(returned, sizeof(LONG));

    // Requests the pin's table refuses never reach the minidriver.
    std::vector<uint8_t> small(2);
    std::vector<uint8_t> dropped(sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S));
    // One row for each way the table check can refuse: missing id, missing set, no handler for the
    // direction, too little data, too little instance. The device's set counts as unknown here
    // because pin and device have separate tables.
    const struct {
        const char *what;
        bool set;
        GUID propertySet;
        ULONG id;
        ULONG instance;
        std::span<uint8_t> data;
        NTSTATUS status;
    } refused[] = {
        {"an unknown id", false, TestStreamSet, 9, sizeof(KSPROPERTY), bytes, STATUS_NOT_FOUND},
        {"an unknown set", false, TestDeviceSet, 0, sizeof(KSPROPERTY), bytes, STATUS_NOT_FOUND},
        {"a write of a read-only property", true, ks::PropertySetDroppedFrames, KSPROPERTY_DROPPEDFRAMES_CURRENT,
         sizeof(KSPROPERTY), dropped, STATUS_INVALID_DEVICE_REQUEST},
        {"a short data buffer", false, TestStreamSet, 0, sizeof(KSPROPERTY), small, STATUS_BUFFER_TOO_SMALL},
        {"a short instance", false, TestStreamSet, 0, sizeof(KSPROPERTY) - 1, bytes, STATUS_BUFFER_TOO_SMALL},
    };
    const size_t seen = minidriverLog().commands.size();
    for (const auto &c : refused) {
        EXPECT_EQ(c.set ? pin->SetProperty(c.propertySet, c.id, c.instance, c.data)
                        : pin->GetProperty(c.propertySet, c.id, c.instance, c.data, returned),
                  c.status)
            << c.what;
    }
    EXPECT_EQ(CommandsFrom(seen), Commands{});

    minidriverScript().property = STATUS_DEVICE_BUSY;
    EXPECT_EQ(pin->GetProperty(TestStreamSet, 0, sizeof(KSPROPERTY), bytes, returned), STATUS_DEVICE_BUSY);
    EXPECT_EQ(pin->SetProperty(TestStreamSet, 0, sizeof(KSPROPERTY), bytes), STATUS_DEVICE_BUSY);
}

TEST_F(CaptureHostTest, DevicePropertiesGoToTheMinidriverPastTheDeviceTable)
{
    KSPROPERTY instance{};
    auto request = std::span(reinterpret_cast<uint8_t *>(&instance), sizeof instance);
    LONG value = 300;
    auto bytes = std::span(reinterpret_cast<uint8_t *>(&value), sizeof value);
    ULONG returned = 0;
    EXPECT_EQ(host_.SetDeviceProperty(adapter_, TestDeviceSet, 0, request, bytes, returned), STATUS_SUCCESS);
    EXPECT_EQ(minidriverLog().deviceValue, 300);
    // The instance began as zeros: the host wrote the id and direction into the caller's record
    // before sending it.
    EXPECT_EQ(instance.Id, 0u);
    EXPECT_EQ(instance.Flags, KSPROPERTY_TYPE_SET);
    value = 0;
    EXPECT_EQ(host_.GetDeviceProperty(adapter_, TestDeviceSet, 1, request, bytes, returned), STATUS_SUCCESS);
    // Property 1 can only be read: its 42 comes from the minidriver, and the set below is refused
    // for want of a handler.
    EXPECT_EQ(value, 42);
    EXPECT_EQ(returned, sizeof(LONG));
    EXPECT_EQ(minidriverLog().lastPropertySetIndex, 0u);

    const size_t seen = minidriverLog().commands.size();
    EXPECT_EQ(host_.SetDeviceProperty(adapter_, TestDeviceSet, 1, request, bytes, returned),
              STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(host_.GetDeviceProperty(adapter_, TestStreamSet, 0, request, bytes, returned), STATUS_NOT_FOUND);
    EXPECT_EQ(host_.GetDeviceProperty(adapter_, TestDeviceSet, 0, request, bytes.first(2), returned),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(CommandsFrom(seen), Commands{});

    minidriverScript().property = STATUS_INVALID_DEVICE_STATE;
    EXPECT_EQ(host_.GetDeviceProperty(adapter_, TestDeviceSet, 0, request, bytes, returned),
              STATUS_INVALID_DEVICE_STATE);
    // The count is reset at each call, so a failed get does not show the 4 bytes of an earlier
    // one.
    EXPECT_EQ(returned, 0u);
}

} // namespace
} // namespace streaming::testing
