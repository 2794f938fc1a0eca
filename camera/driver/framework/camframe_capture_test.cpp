// CamFrame's capture path end to end: frames byte for byte with host time
// stamps, the open and read rules, the interface query, power, surprise
// removal, pipe recovery, dropped and still-marked frames and time-outs.

#include "camera/driver/framework/testing/camframe_fixture.h"

namespace camframe_tests {

namespace {

TEST_F(CamFrameTest, ReadsGetTheCamerasFramesByteForByteWithHostTimeStamps)
{
    ASSERT_NE(adapter_, nullptr);
    const auto filters = host_.Filters(ks::CategoryCapture);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].hardwareId, "USB\\VID_F1C7&PID_401A");
    EXPECT_EQ(stubCounters().initialize, 1);
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    // Setting 13 is selected by the open, before the stream runs, and the close below goes back to
    // 0, where an isochronous interface reserves no bandwidth on the bus.
    EXPECT_EQ(bus_->AlternateSetting(pdo_, 0), 13);
    // The handle is a made-up value that names no real clock.
    EXPECT_EQ(pin->IndicateMasterClock(reinterpret_cast<HANDLE>(1)), STATUS_SUCCESS);
    EXPECT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    KSSTATE state;
    // A capture pin has no data to give while paused and says so with this status, which is not a
    // failure: the state is filled in all the same.
    EXPECT_EQ(pin->GetState(state), STATUS_NO_DATA_DETECTED);
    EXPECT_EQ(state, KSSTATE_PAUSE);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);

    std::vector<std::unique_ptr<streaming::Read>> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(pin->StartRead(Image));
    // The stream already runs when the reads are queued, so frames may have gone by and the first
    // read need not get frame 0. Each read is therefore looked up among the first 16 frames the
    // source makes.
    std::set<std::vector<uint8_t>> sent;
    for (uint32_t n = 0; n < 16; ++n)
        sent.insert(SourceFrame(n, Image));
    // Below any valid time, so that a first frame stamped 0 still passes; after it the stamps must
    // strictly rise.
    LONGLONG last = -1;
    for (auto &read : reads) {
        ASSERT_EQ(read->Wait(), STATUS_SUCCESS);
        EXPECT_EQ(read->Header().DataUsed, Image);
        EXPECT_TRUE(sent.count(std::vector<uint8_t>(read->data().begin(), read->data().end())))
            << "a frame the camera sent, byte for byte";
        EXPECT_GT(read->Header().PresentationTime.Time, last);
        last = read->Header().PresentationTime.Time;
        // 0x1, 0x10 and 0x100 are the three flags. The mask lets others be set too: 0x113 would
        // pass.
        EXPECT_EQ(read->Header().OptionsFlags & 0x111, 0x111u) << "splice point, time and duration valid";
        // Durations are in units of 100 ns, 10'000'000 to the second, so 25 frames a second would
        // give 400'000.
        EXPECT_EQ(read->Header().Duration, 10'000'000 / StubFramesPerSecond);
    }
    EXPECT_GE(reads[2]->FrameInfo().PictureNumber, 1);

    ULONG returned = 0;
    KSALLOCATOR_FRAMING framing{};
    EXPECT_EQ(pin->GetProperty(ks::PropertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, sizeof(KSPROPERTY),
                               {reinterpret_cast<uint8_t *>(&framing), sizeof framing}, returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, sizeof framing);
    // The framework asks for three buffers, each the size of a whole frame.
    EXPECT_EQ(framing.Frames, 3u);
    EXPECT_EQ(framing.FrameSize, Image);

    // Queued just before the stop, so that the stop has a waiting read to end.
    auto waiting = pin->StartRead(Image);
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(waiting->Wait(), STATUS_CANCELLED) << "a stop ends the reads that wait";
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(bus_->AlternateSetting(pdo_, 0), 0);
    EXPECT_EQ(camera_->Reg(0x8112), 0);
}

TEST_F(CamFrameTest, OpenRules)
{
    struct Case {
        const char *what;
        ULONG stream;
        std::vector<uint8_t> format;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"a still pin without the capture pin", 1, StubFormat(), STATUS_INVALID_PARAMETER},
        {"a bitmap header under 40 bytes", 0, StubFormat(Width, Height, 36), STATUS_INVALID_PARAMETER},
        {"a stream past the count", 2, StubFormat(), STATUS_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NTSTATUS status;
        auto pin = host_.OpenPin(adapter_, c.stream, c.format, status);
        EXPECT_FALSE(pin);
        // For stream 2 only the missing pin is checked, not the status.
        if (c.stream < 2) {
            EXPECT_EQ(status, c.status);
        }
    }
    // The format must hold the bitmap header its size field announces.
    std::vector<uint8_t> cut = StubFormat();
    // Only the announced size shrinks, by one byte; the vector keeps its length. The bitmap header
    // then no longer fits in the size given, and the open is refused.
    reinterpret_cast<KSDATAFORMAT *>(cut.data())->FormatSize -= 1;
    OpenCapture(STATUS_INVALID_PARAMETER, cut);

    auto capture = OpenCapture();
    ASSERT_TRUE(capture);
    // A second capture pin is refused while the first one is open.
    OpenCapture(STATUS_INVALID_PARAMETER);
    NTSTATUS status;
    // Now that the capture pin is open the still pin may open too, but only with the same bitmap
    // header. 176 by 144 differs and is refused; the stub's usual format passes.
    auto different = host_.OpenPin(adapter_, 1, StubFormat(176, 144), status);
    EXPECT_EQ(status, STATUS_INVALID_PARAMETER) << "the still pin takes the capture pin's bitmap header";
    auto still = host_.OpenPin(adapter_, 1, StubFormat(), status);
    EXPECT_EQ(status, STATUS_SUCCESS);
}

TEST_F(CamFrameTest, ReadRulesAndThePausedState)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    // The pin has not left the stop state since it was opened. Such a read is not queued: it
    // succeeds with no data.
    auto stopped = pin->StartRead(Image);
    EXPECT_EQ(stopped->Wait(), STATUS_SUCCESS) << "a read in stop completes at once";
    EXPECT_EQ(stopped->Header().DataUsed, 0u);
    EXPECT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    // One byte less than a frame is already too little, and the read is refused at once instead of
    // being filled in part.
    auto small = pin->StartRead(Image - 1);
    EXPECT_EQ(small->Wait(), STATUS_INSUFFICIENT_RESOURCES);
    // A read of full size is accepted in the paused state and waits, so there is something to
    // cancel.
    auto cancelled = pin->StartRead(Image);
    cancelled->Cancel();
    EXPECT_EQ(cancelled->Wait(), STATUS_CANCELLED);
    ULONG returned = 0;
    // Four bytes cannot hold the framing structure. Property 99 below is not in the set's table.
    std::vector<uint8_t> data(4);
    EXPECT_EQ(pin->GetProperty(ks::PropertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, sizeof(KSPROPERTY),
                               data, returned),
              STATUS_BUFFER_TOO_SMALL)
        << "the property table is enforced before the minidriver";
    EXPECT_EQ(pin->GetProperty(ks::PropertySetConnection, 99, sizeof(KSPROPERTY), data, returned), STATUS_NOT_FOUND);
}

TEST_F(CamFrameTest, TheInterfaceQueryAnswersOnlyItsOwnSizeAndVersion)
{
    struct Case {
        USHORT size;
        USHORT version;
        NTSTATUS status;
    };
    // The first case is right in both fields and the two others are wrong in one field each, so
    // each check is shown to refuse by itself. A size one byte short is enough.
    const Case cases[] = {{sizeof(CAMFRAME_INTERFACE), 0x200, STATUS_SUCCESS},
                          {sizeof(CAMFRAME_INTERFACE), 0x100, STATUS_INVALID_PARAMETER_1},
                          {sizeof(CAMFRAME_INTERFACE) - 1, 0x200, STATUS_INVALID_PARAMETER_1}};
    PDEVICE_OBJECT top = IoGetAttachedDevice(pdo_);
    for (const Case &c : cases) {
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        IO_STATUS_BLOCK status{};
        PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, top, nullptr, 0, nullptr, &done, &status);
        // Zeroed for each case, so a function pointer that is set can only come from this query.
        // After a refusal it must still be null.
        CAMFRAME_INTERFACE answer{};
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MinorFunction = IRP_MN_QUERY_INTERFACE;
        next->Parameters.QueryInterface.InterfaceType = &CAMFRAME_INTERFACE_GUID;
        next->Parameters.QueryInterface.Size = c.size;
        next->Parameters.QueryInterface.Version = c.version;
        next->Parameters.QueryInterface.Interface = &answer.Header;
        IoCallDriver(top, irp);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(status.Status, c.status);
        EXPECT_EQ(answer.SetIsoStreamState != nullptr, c.status == STATUS_SUCCESS);
    }
}

TEST_F(CamFrameTest, PowerDownSavesAndPowerUpRestores)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // The pin is left running. The test never sets its state again, so the read after power-up
    // succeeds only if the framework itself restarts the stream.
    EXPECT_EQ(host_.SetDevicePower(adapter_, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().saveState, 1);
    EXPECT_EQ(host_.SetDevicePower(adapter_, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().restoreState, 1);
    auto read = pin->StartRead(Image);
    EXPECT_EQ(read->Wait(), STATUS_SUCCESS) << "the stream runs again";
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

TEST_F(CamFrameTest, SurpriseRemovalMidReadEndsEveryReadOnce)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // A finished read shows that the stream is live before the device is pulled out, so the next
    // two are caught in the middle of streaming.
    auto first = pin->StartRead(Image);
    EXPECT_EQ(first->Wait(), STATUS_SUCCESS);
    auto second = pin->StartRead(Image);
    auto third = pin->StartRead(Image);
    bus_->PullOut(pdo_);
    // The bus loses the device first and the system's notice follows. The reads must end without
    // any call on the pin.
    EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    EXPECT_EQ(second->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(third->Wait(), STATUS_CANCELLED);
    // The pin outlives the device: stop and close still succeed after the surprise removal, and
    // the remove request comes only after them. The camera's uninitialize callback runs once in
    // all.
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove), STATUS_SUCCESS);
    removed_ = true;
    EXPECT_EQ(stubCounters().uninitialize, 1);
}

TEST_F(CamFrameTest, UninitializeWithAPinOpenWaitsForTheClose)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    auto read = pin->StartRead(Image);
    // The request succeeds with a pin open and ends its reads, but the camera's callback has to
    // wait, since the open stream still uses the camera's context. The last close runs it.
    EXPECT_EQ(adapter_->AdapterRequest(SRB_UNINITIALIZE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().uninitialize, 0);
    EXPECT_EQ(read->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().uninitialize, 1) << "released at the last close";
}

} // namespace

namespace {

TEST_F(CamFrameTest, AStalledPipeRecoversOnceAndReadsGoOn)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->StartRead(Image);
    ASSERT_EQ(first->Wait(), STATUS_SUCCESS);
    // Taken after the stream has started, so the start that came with the run state is not counted
    // as a recovery.
    const int starts = stubCounters().startCapture;
    const size_t resets = bus_->Urbs(pdo_, URB_FUNCTION_RESET_PIPE);
    usb::Fault stall;
    stall.action = usb::Fault::Action::Stall;
    stall.function = URB_FUNCTION_ISOCH_TRANSFER;
    // The fault is in place before the two reads are queued. They are not failed by the stall:
    // they stay queued through the recovery and are filled after it.
    bus_->InjectFault(pdo_, stall);
    auto second = pin->StartRead(Image);
    auto third = pin->StartRead(Image);
    EXPECT_EQ(second->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(third->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().startCapture, starts + 1) << "one recovery restarts the capture once";
    EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_RESET_PIPE), resets + 1);
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

TEST_F(CamFrameTest, ADisabledPortIsResetAndADisconnectMarksTheDeviceRemoved)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->StartRead(Image);
    ASSERT_EQ(first->Wait(), STATUS_SUCCESS);
    // A disabled port needs more than a pipe reset. The framework resets the port once, and the
    // read goes through without any help from the test.
    bus_->DisablePort(pdo_);
    auto second = pin->StartRead(Image);
    EXPECT_EQ(second->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(bus_->PortResets(pdo_), 1u);

    bus_->PullOut(pdo_);
    // Here no removal request is sent, so the framework has to find out by itself that the device
    // is gone. This read waits until it does, and the one after it is ended as well.
    auto third = pin->StartRead(Image);
    EXPECT_EQ(third->Wait(), STATUS_CANCELLED) << "the watchdog ends the reads of a device that is gone";
    auto late = pin->StartRead(Image);
    EXPECT_EQ(late->Wait(), STATUS_CANCELLED);
    // In the surprise removal test above the stop succeeds, because the system had announced the
    // removal. Here the stop's own abort request fails on the missing device, and that status is
    // handed back.
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_DEVICE_NOT_CONNECTED) << "a stop answers its abort's status";
}

} // namespace

namespace {

// The frame number a delivered frame came from.
std::optional<uint32_t> SourceNumber(std::span<const uint8_t> data, uint32_t upTo)
{
    // Each candidate is made anew at the size of the data and compared in full, and the lowest
    // number that matches wins. Empty data would match frame 0, so the caller first checks that
    // the read succeeded.
    for (uint32_t n = 0; n < upTo; ++n) {
        const auto frame = SourceFrame(n, data.size());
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
    usb::SimulatedCamera::Faults flagged;
    flagged.flagEvery = 2;
    usb::SimulatedCamera::Faults gaps;
    gaps.sequenceGapEvery = 2;
    // The camera shows the two faults in different ways, but both must have the same effect on the
    // reads. The pin is opened and closed in each round, so each starts afresh.
    for (const Case &c : {Case{"flagged frames", flagged}, Case{"sequence gaps", gaps}}) {
        SCOPED_TRACE(c.what);
        camera_->SetFaults(c.faults);
        auto pin = OpenCapture();
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
        EXPECT_EQ(pin->IndicateMasterClock(reinterpret_cast<HANDLE>(1)), STATUS_SUCCESS);
        EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        std::vector<std::unique_ptr<streaming::Read>> reads;
        for (int i = 0; i < 4; ++i)
            reads.push_back(pin->StartRead(Image));
        for (auto &read : reads) {
            ASSERT_EQ(read->Wait(), STATUS_SUCCESS);
            // The search goes one past the camera's count: with 5 frames sent, the numbers 0 to 5
            // are tried.
            const auto n = SourceNumber(read->data(), camera_->FramesSent() + 1);
            ASSERT_TRUE(n) << "every delivered frame is one the camera sent whole";
            // The camera counts frames from 1 for its faults.
            EXPECT_NE((*n + 1) % 2, 0u) << "frame " << *n << " was dropped by the camera";
        }
        // Four delivered frames have at least three faulty ones between them, as 1, 3 and 5 lie
        // between 0, 2, 4 and 6, so the last read must show a drop count.
        EXPECT_GT(reads.back()->FrameInfo().DropCount, 0);
        EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
}

TEST_F(CamFrameTest, AStillMarkedCaptureFrameAlsoFillsTheStillReadAndRaisesTheEvent)
{
    SetStubStillEvery(2);
    auto capture = OpenCapture();
    ASSERT_TRUE(capture);
    NTSTATUS status;
    auto still = host_.OpenPin(adapter_, 1, StubFormat(), status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(host_.EnableDeviceEvent(adapter_, ks::EventSetVidCapToSti, 0, true), STATUS_SUCCESS);
    EXPECT_EQ(capture->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    EXPECT_EQ(still->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // Queued ahead of the capture reads, so that it already waits when the first marked frame
    // arrives.
    auto picture = still->StartRead(Image);
    std::vector<std::unique_ptr<streaming::Read>> frames;
    // Every second frame is marked, so any three in a row hold at least one marked frame.
    for (int i = 0; i < 3; ++i)
        frames.push_back(capture->StartRead(Image));
    ASSERT_EQ(picture->Wait(), STATUS_SUCCESS);
    bool matched = false;
    for (auto &frame : frames) {
        ASSERT_EQ(frame->Wait(), STATUS_SUCCESS);
        // The form with both ends compares the lengths too, so a still that was cut short would
        // not match.
        matched = matched || std::equal(frame->data().begin(), frame->data().end(), picture->data().begin(),
                                        picture->data().end());
    }
    EXPECT_TRUE(matched) << "the still is a copy of a capture frame";
    // At least one and not exactly one: later marked frames may raise the event again.
    EXPECT_GE(adapter_->Signalled(ks::EventSetVidCapToSti, 0), 1u);
    EXPECT_EQ(still->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(capture->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    still->Close();
    // The stub's setting outlasts this test, so it is put back for the next ones.
    SetStubStillEvery(0);
}

} // namespace

namespace {

TEST_F(CamFrameTest, TwoTimeOutsMakeOneRecoveryAndTheCloseStillEnds)
{
    // The camera sends no frames, so the reads can only time out.
    camera_->SetFrameSource(nullptr);
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    const int starts = stubCounters().startCapture;
    const size_t timeouts = adapter_->Timeouts();
    auto *dev = static_cast<camframe::Device *>(adapter_->Extension());
    // Both reads start at the same virtual time, so the class's ticker ends
    // their time-outs in the same call; the recovery the first one queues
    // cannot end before the second one comes, since it waits for the
    // watchdog, a deferred call behind the ticker's.
    std::unique_ptr<streaming::Read> a, b;
    {
        const auto still = pump_.HoldLock();
        a = pin->StartRead(Image);
        b = pin->StartRead(Image);
    }
    ASSERT_TRUE(kernel::testing::WaitOnClock(machine(), [&] { return adapter_->Timeouts() >= timeouts + 2; }));
    // The recovery the first one queued has ended.
    ASSERT_TRUE(kernel::testing::WaitOnClock(
        machine(), [&] { return InterlockedCompareExchange(&dev->ResetPending[0], 0, 0) < 0; }));
    // Checked again after the recovery: it has brought no further time-out.
    EXPECT_EQ(adapter_->Timeouts(), timeouts + 2);
    // A time-out starts a recovery but leaves the reads queued, for frames that may still come.
    // The stop below is what ends them.
    EXPECT_FALSE(a->Done()) << "a read never times out by itself";
    EXPECT_EQ(stubCounters().startCapture, starts + 1) << "one recovery for the two time-outs";
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(a->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(b->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS) << "the close waits only while a recovery is queued or running";
}

} // namespace

} // namespace camframe_tests

namespace camframe_tests {
namespace {

// The fixture's clock moves only while every thread waits: the test's own
// work takes no time on it however long the host takes, and a wait on the
// clock ends once its time has passed, while the camera streams.
TEST_F(CamFrameTest, TheClockStandsStillWhileAThreadWorksAndMovesWhileAllWait)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->StartRead(Image);
    ASSERT_EQ(first->Wait(), STATUS_SUCCESS);

    const LONGLONG before = machine().clock().Now();
    // This loop spins on the host's clock and never waits, so for its 50 ms the machine's clock
    // has to stand still. That is why the check below is for equality, even with the camera
    // streaming.
    const auto worked = std::chrono::steady_clock::now() + 50ms;
    while (std::chrono::steady_clock::now() < worked) {
    }
    EXPECT_EQ(machine().clock().Now(), before) << "the test's work took no time on the clock";

    LARGE_INTEGER interval;
    // A negative interval is relative to now, in units of 100 ns: 300 * 10000 is 300 ms.
    interval.QuadPart = -300 * 10000;
    EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &interval), STATUS_SUCCESS);
    // Not an exact match: the clock may have moved on past the end of the delay before this thread
    // reads it.
    EXPECT_GE(machine().clock().Now(), before + 300 * 10000);
    auto next = pin->StartRead(Image);
    EXPECT_EQ(next->Wait(), STATUS_SUCCESS) << "the camera streams on";
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

} // namespace
} // namespace camframe_tests
