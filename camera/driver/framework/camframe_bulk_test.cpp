// CamFrame on the second descriptor set (bulk IN, interrupt IN, bulk OUT):
// interrupt and bulk reads, chunking, stills by the bulk pipe and writes.

#include "camera/driver/framework/testing/camframe_fixture.h"

namespace camframe_tests {

namespace {

// The second descriptor set: bulk IN, interrupt IN, bulk OUT. The pipe
// tests run on the manual scheduler; the still stream's, whose stop waits
// for the stream class's watchdog, on the workers and the clock pump.
class BulkCamera : public services::testing::DriverRig {
protected:
    // One entry per pipe, in descriptor order. By default pipe 0 carries the video stream and the
    // two others are marked unused; the interrupt test reads pipe 1 all the same, through the
    // interface.
    explicit BulkCamera(std::vector<USHORT> entries = {CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                                                       CamframePipeEntry(CAMFRAME_PIPE_UNUSED, 0),
                                                       CamframePipeEntry(CAMFRAME_PIPE_UNUSED, 0)},
                        kernel::SchedulerMode mode = kernel::SchedulerMode::Manual)
        : DriverRig(mode)
    {
        usb::SimulatedCamera::Options options;
        options.bulkDescriptors = true;
        auto camera = std::make_unique<usb::SimulatedCamera>(options);
        // A borrowed pointer, taken before the ownership moves on with Add, so that the tests can
        // still steer the camera.
        camera_ = camera.get();
        // The stub's entries and setting are not members of the fixture and outlast it. They have
        // to be in place before the driver loads and the device starts, and the destructor puts
        // the usual ones back.
        SetStubPipeEntries(std::move(entries));
        // The second set has no settings to choose between.
        SetStubSetting(std::nullopt);
        Load("RvcamVd", StubDriverEntry);
        Add(std::move(camera));
        EXPECT_EQ(Pnp(kernel::PnpRequest::Start), STATUS_SUCCESS);
        adapter_ = host_.Bind("USB\\VID_F1C7&PID_401A");
        // The camera's context lies directly behind the framework's device record in the adapter's
        // extension. This address is the cam argument of the interface's functions.
        cam_ = static_cast<PUCHAR>(adapter_->Extension()) + camframe::DeviceRecordSize;
        // The query is sent to the top of the device stack and travels down to the framework,
        // which fills interface_ only for its exact size and version.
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
        // The event, the status block and the request's results belong to this stack frame, so the
        // constructor must not go on before the request has completed; io.Status means nothing
        // until then.
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(io.Status, STATUS_SUCCESS);
    }
    ~BulkCamera() override
    {
        // The device goes first and the scheduler is run while the members still exist: a
        // re-posted interrupt read holds pointers to button_ and interrupts_, and its last
        // completion may write to them. Only then is the rig taken down and the stub reset for the
        // next test.
        RemoveDevice();
        machine().scheduler().RunAll();
        EndRig();
        SetStubPipeEntries({});
        SetStubSetting(13);
    }

    // What a completion routine leaves for the test. The fields are atomic because with the worker
    // scheduler the completion may run on another thread than the one that polls. STATUS_PENDING
    // as the first value keeps a completion that never ran from looking like a success.
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<NTSTATUS> last{STATUS_PENDING};
    };
    static void NoteCompletion(PVOID, PVOID context, NTSTATUS status)
    {
        auto *s = static_cast<Seen *>(context);
        // The status is stored before the count goes up, so a test that has waited for the count
        // reads the status that belongs to it.
        s->last = status;
        ++s->calls;
    }
    // Runs the machine's work until the condition holds: on the test's
    // thread with the manual scheduler, else while the pump moves the clock.
    void Until(const std::function<bool()> &condition)
    {
        // RunNext answers false once no work is left, so a condition that never comes true ends as
        // a failed expectation and not as an endless loop.
        if (machine().scheduler().Mode() == kernel::SchedulerMode::Manual) {
            while (!condition() && machine().scheduler().RunNext()) {
            }
            EXPECT_TRUE(condition());
        } else
            EXPECT_TRUE(kernel::testing::WaitOnClock(machine(), condition));
    }

    usb::SimulatedCamera *camera_;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    PVOID cam_ = nullptr;
    CAMFRAME_INTERFACE interface_{};
    // What a re-posted read uses lives as long as the device.
    UCHAR button_ = 0;
    Seen interrupts_;
};

TEST_F(BulkCamera, InterruptReadsArePostedAgainAndRaiseTheStillEvent)
{
    EXPECT_EQ(host_.EnableDeviceEvent(adapter_, ks::EventSetVidCapToSti, 0, true), STATUS_SUCCESS);
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 0, &button_, 1, NoteCompletion, &interrupts_, TRUE),
              STATUS_INVALID_PARAMETER)
        << "a bulk pipe";
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 3, &button_, 1, NoteCompletion, &interrupts_, TRUE),
              STATUS_INVALID_PARAMETER)
        << "the pipe count";
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 1, &button_, 1, NoteCompletion, &interrupts_, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 1, &button_, 1, NoteCompletion, &interrupts_, TRUE),
              STATUS_INVALID_PARAMETER)
        << "one pending a pipe";
    // The read was posted once with repost set. Both presses must complete it, which shows that
    // the framework posted it again after the first one.
    camera_->PressButton();
    Until([&] { return interrupts_.calls == 1; });
    camera_->PressButton();
    Until([&] { return interrupts_.calls == 2; });
    EXPECT_EQ(interrupts_.last, STATUS_SUCCESS);
    EXPECT_EQ(button_, 1);
    // The event is waited for separately, so the test does not depend on whether the completion or
    // the event comes first. Two presses make two signals.
    Until([&] { return adapter_->Signalled(ks::EventSetVidCapToSti, 0) == 2; });
    // The re-posted read ends with the removal.
}

TEST_F(BulkCamera, BulkReadsInWholePacketsThroughTheBounceBufferAndCancel)
{
    camera_->SetFrameSource([](uint32_t n) { return SourceFrame(n, 2000); });
    std::vector<uint8_t> small(10, 0xEE);
    Seen a;
    EXPECT_EQ(interface_.BulkTransfer(cam_, 1, small.data(), 10, NoteCompletion, &a), STATUS_INVALID_PARAMETER)
        << "an interrupt pipe";
    const size_t before = bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
    // The pipe's packets are 64 bytes and a read takes whole ones, so 10 bytes cannot be read
    // straight into the caller's buffer. The packet goes to the framework's bounce buffer and 10
    // bytes are copied from it.
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, small.data(), 10, NoteCompletion, &a), STATUS_SUCCESS);
    Until([&] { return a.calls == 1; });
    EXPECT_EQ(a.last, STATUS_SUCCESS);
    EXPECT_EQ(small[0], 0x55) << "the frame header's first byte, copied from the bounce buffer";
    EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), before + 1);

    std::vector<uint8_t> big(1000);
    Seen b;
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, big.data(), 1000, NoteCompletion, &b), STATUS_SUCCESS);
    Until([&] { return b.calls == 1; });
    // The count runs on from the read before: one request for the 10 bytes, then two for the 1000,
    // since 15 packets of 64 make 960 and leave 40.
    EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), before + 3) << "960 bytes, then 40 bounced";

    // With no frame source the camera has nothing to send, so the next read stays out on the bus
    // until it is cancelled.
    camera_->SetFrameSource(nullptr);
    Seen c;
    EXPECT_EQ(interface_.CancelBulkTransfer(cam_, 0), STATUS_SUCCESS) << "nothing pending";
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, big.data(), 64, NoteCompletion, &c), STATUS_SUCCESS);
    EXPECT_EQ(interface_.CancelBulkTransfer(cam_, 0), STATUS_SUCCESS);
    // Checked without Until: the completion has already run, once, when CancelBulkTransfer
    // returns.
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.last, STATUS_CANCELLED);
}

} // namespace

namespace {

TEST_F(BulkCamera, Chunking)
{
    // More than any read takes: every chunk comes back full.
    camera_->SetFrameSource([](uint32_t n) { return SourceFrame(n, 100'000); });
    struct Case {
        ULONG length;
        size_t requests; // 64-byte packets, at most 4096 bytes a request
    };
    // Whole packets go first, up to 4096 bytes a request, and a tail under 64 bytes goes last
    // through the bounce buffer. For 5000, 4096 leave 904, 14 packets take 896 of them, and 8
    // remain.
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
        // One packet of room behind the caller's length, filled with a pattern. If the last packet
        // were read directly and not bounced, it would land in this room and change the byte at
        // c.length instead of overrunning the vector.
        std::vector<uint8_t> buffer(c.length + 64, 0xEE);
        Seen done;
        const size_t before = bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
        ASSERT_EQ(interface_.BulkTransfer(cam_, 0, buffer.data(), c.length, NoteCompletion, &done), STATUS_SUCCESS);
        Until([&] { return done.calls == 1; });
        EXPECT_EQ(done.last, STATUS_SUCCESS);
        EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER) - before, c.requests);
        EXPECT_EQ(buffer[c.length], 0xEE) << "nothing past the caller's length";
    }
}

// The still stream on the bulk IN pipe (the interrupt pipe stands in as
// the capture stream's, never opened), the bulk OUT pipe for writes.
class BulkStill : public BulkCamera {
protected:
    // One byte a pixel: 64 * 48 makes frames of 3072 bytes.
    static constexpr uint32_t Width = 64, Height = 48, Image = Width * Height;

    BulkStill()
        : BulkCamera({CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_STILL),
                      CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                      CamframePipeEntry(CAMFRAME_PIPE_UNUSED, 0)},
                     kernel::SchedulerMode::Worker)
    {
        NTSTATUS status;
        // Stream 1 is the still stream. With these entries it has a data pipe of its own and opens
        // although no capture pin is open.
        still_ = host_.OpenPin(adapter_, 1, StubFormat(Width, Height), status);
        EXPECT_EQ(status, STATUS_SUCCESS);
    }
    // The pin is closed while the pump still moves the clock, because a stop waits for the
    // watchdog. The base class removes the device only after that, with no pin left open.
    ~BulkStill() override
    {
        if (still_)
            still_->Close();
        pump_.Stop();
    }

    // Lets the stream class's ticker count a read's seconds down to a few
    // before its time-out; the pump does the rest. The caller holds the
    // pump from before the read starts, so that no second passes unseen.
    void PassSeconds(int seconds)
    {
        // One second at a time, with the scheduler drained after each, so the ticker gets its turn
        // for every second. A single large step would not give it that.
        for (int i = 0; i < seconds; ++i) {
            machine().clock().Advance(1s);
            machine().scheduler().Drain();
        }
    }

    // The watchdog that ends a stop runs on the clock.
    kernel::testing::ClockPump pump_{machine()};
    std::unique_ptr<streaming::Pin> still_;
};

TEST_F(BulkStill, StillsArriveByTheBulkPipeAndACancelledOneReachesTheCamera)
{
    ASSERT_TRUE(still_);
    EXPECT_EQ(still_->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // A transfer with no buffer, length or completion means the still stream's own: it fills the
    // read that waits on the still pin. Without such a read it has no destination and is refused.
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_INVALID_PARAMETER)
        << "no still read waits";
    camera_->SetFrameSource([](uint32_t n) { return SourceFrame(n, Image); });
    // The read comes before the transfer, which takes its buffer from it.
    auto picture = still_->StartRead(Image);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
    ASSERT_EQ(picture->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(picture->data().begin(), picture->data().end()), SourceFrame(0, Image))
        << "the camera's frame, its header taken off by the camera";

    // Without a source the transfer stays out, so the cancel and later the stop both meet a read
    // that is really pending.
    camera_->SetFrameSource(nullptr);
    auto cancelled = still_->StartRead(Image);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
    cancelled->Cancel();
    EXPECT_EQ(cancelled->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(cancelled->Header().DataUsed, 0u);
    EXPECT_EQ(stubCounters().cancelledFrames, 1) << "the camera drops its frame state";

    auto stopped = still_->StartRead(Image);
    EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(still_->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(stopped->Wait(), STATUS_CANCELLED) << "a stop takes the transfer back and ends its read";
}

TEST_F(BulkStill, AStillReadThatTimesOutRecoversTheBulkPipeOnlyWhileItsTransferIsOut)
{
    ASSERT_TRUE(still_);
    EXPECT_EQ(still_->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // The framework's device record is at the start of the adapter's extension; the test needs it
    // to see when a recovery has ended.
    auto *dev = static_cast<camframe::Device *>(adapter_->Extension());
    struct Case {
        const char *name;
        bool started; // the transfer is out on the bus (else its start failed)
    };
    // Both cases run on the same open stream, so each has to leave it running for what follows.
    // The counters are therefore compared with their values at the start of the case.
    for (const Case c : {Case{"the camera's frame is late", true}, Case{"no memory to start the transfer", false}}) {
        SCOPED_TRACE(c.name);
        camera_->SetFrameSource(nullptr);
        const int starts = stubCounters().startCapture;
        const size_t aborts = bus_->Urbs(pdo_, URB_FUNCTION_ABORT_PIPE);
        const size_t resets = bus_->Urbs(pdo_, URB_FUNCTION_RESET_PIPE);
        const size_t timeouts = adapter_->Timeouts();
        std::unique_ptr<streaming::Read> late;
        {
            // While the lock is held the pump cannot move the clock. The read and its transfer
            // start at a known time, and the 4095 seconds passed by hand must not bring the
            // time-out yet.
            const auto still = pump_.HoldLock();
            late = still_->StartRead(Image);
            // Set after the read has started and just before the transfer, so that the allocation
            // that fails is the transfer's.
            if (!c.started)
                machine().pool().FailAllocation(1, camframe::PoolTagWdm);
            EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr),
                      c.started ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES);
            PassSeconds(4095);
            EXPECT_EQ(adapter_->Timeouts(), timeouts);
        }
        Until([&] { return adapter_->Timeouts() == timeouts + 1; });
        // The exchange of 0 for 0 is an atomic read that changes nothing. Index 1 is the still
        // stream, and a negative value means that no recovery is queued or running.
        Until([&] { return InterlockedCompareExchange(&dev->ResetPending[1], 0, 0) < 0; });
        // With no transfer on the bus there is nothing to abort, so the recovery leaves the pipe
        // and the camera alone.
        EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_ABORT_PIPE) - aborts, c.started ? 1u : 0u);
        EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_RESET_PIPE) - resets, c.started ? 1u : 0u);
        EXPECT_EQ(stubCounters().startCapture, starts + (c.started ? 1 : 0)) << "the camera restarts once";
        if (c.started) {
            EXPECT_EQ(late->Wait(), STATUS_CANCELLED) << "the abort ends the transfer and its read";
        } else {
            EXPECT_FALSE(late->Done()) << "the read stays the channel's until the stream stops";
            // No abort has ended this read, so the stop must. The stream is then set running again
            // for the read below.
            EXPECT_EQ(still_->SetState(KSSTATE_STOP), STATUS_SUCCESS);
            EXPECT_EQ(late->Wait(), STATUS_CANCELLED);
            EXPECT_EQ(still_->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        }

        // The stream goes on.
        camera_->SetFrameSource([](uint32_t n) { return SourceFrame(n, Image); });
        auto next = still_->StartRead(Image);
        EXPECT_EQ(interface_.BulkTransfer(cam_, 0, nullptr, 0, nullptr, nullptr), STATUS_SUCCESS);
        EXPECT_EQ(next->Wait(), STATUS_SUCCESS);
    }
}

TEST_F(BulkStill, WritesGoOutOnTheBulkOutPipe)
{
    ASSERT_TRUE(still_);
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    const int frames = stubCounters().newFrames;
    // The write takes pipe 2, although its entry is marked unused. The five bytes arrive as they
    // are, not padded to a packet.
    EXPECT_EQ(still_->Write(bytes), STATUS_SUCCESS);
    EXPECT_EQ(camera_->BulkOut(), bytes);
    EXPECT_EQ(stubCounters().newFrames, frames + 1) << "the camera sees the write as a new frame";
    EXPECT_EQ(still_->Write({}), STATUS_INVALID_PARAMETER) << "nothing to write";
}

TEST_F(BulkStill, ASettingChangeParksPendingTransfersAndPostsThemAgain)
{
    // Repost is off: this read ends with its first completion, so the single press below must end
    // it exactly once.
    EXPECT_EQ(interface_.ReadInterruptPipe(cam_, 1, &button_, 1, NoteCompletion, &interrupts_, FALSE), STATUS_SUCCESS);
    const size_t posted = bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER);
    // The structure has a variable length, with one pipe record for each of the three pipes. A
    // byte array has no alignment of its own, hence the alignas. The zeroes select interface 0 and
    // setting 0.
    alignas(8) UCHAR block[GET_USBD_INTERFACE_SIZE(3)] = {};
    auto *info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(block);
    info->Length = sizeof block;
    info->NumberOfPipes = 3;
    EXPECT_EQ(CamFrameSelectAlternateSetting(cam_, info), STATUS_SUCCESS) << "the setting already in use";
    EXPECT_EQ(interrupts_.calls, 0) << "a parked transfer does not end";
    // The interrupt read was the only transfer out, so exactly one request is added. The press
    // below then shows that it still reaches the caller's buffer and completion.
    EXPECT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER), posted + 1) << "posted again";
    camera_->PressButton();
    Until([&] { return interrupts_.calls == 1; });
    EXPECT_EQ(interrupts_.last, STATUS_SUCCESS);
    EXPECT_EQ(button_, 1);
}

} // namespace

} // namespace camframe_tests
