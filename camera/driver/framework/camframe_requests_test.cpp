// CamFrame's handling of the host's requests: the camera's own handlers
// first, the sync pipe, range intersection and property tables, the filter
// list, adapter commands, control requests, the power matrix and lost
// packets.

#include "camera/driver/framework/testing/camframe_fixture.h"

namespace camframe_tests {

namespace {

TEST_F(CamFrameTest, TheCamerasOwnHandlersSeeEachRequestFirst)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    // The counters run on from earlier requests, the opening of the pin included, so the test
    // compares differences.
    const int control = stubCounters().cameraControl, data = stubCounters().cameraData;
    EXPECT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    EXPECT_EQ(stubCounters().cameraControl, control + 1);
    auto read = pin->StartRead(Image);
    // Checked while the read is still outstanding: the camera sees a data request when it arrives,
    // not when it completes. In pause no frame ends the read, so the cancel has to.
    EXPECT_EQ(stubCounters().cameraData, data + 1);
    read->Cancel();
    EXPECT_EQ(read->Wait(), STATUS_CANCELLED);

    KSALLOCATOR_FRAMING framing{};
    ULONG returned = 0;
    // Each call sends the same query and returns the frame count from the shared buffer, so the
    // two answers below differ only by who gave them.
    const auto framingOf = [&] {
        EXPECT_EQ(pin->GetProperty(ks::PropertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING,
                                   sizeof(KSPROPERTY), {reinterpret_cast<uint8_t *>(&framing), sizeof framing},
                                   returned),
                  STATUS_SUCCESS);
        return framing.Frames;
    };
    SetStubAnswersFraming(true);
    EXPECT_EQ(framingOf(), StubFramingFrames) << "the camera took the request";
    SetStubAnswersFraming(false);
    EXPECT_EQ(framingOf(), 3u) << "the framework's answer";
    // Of the two queries one was answered by the camera; the other passed through its handler and
    // went on to the framework.
    EXPECT_EQ(stubCounters().cameraTook, 1);
}

// A camera with a sync pipe beside its data pipe: each frame's sync byte
// also travels in its data packet, after the header byte.
class SyncedCamera : public usb::testing::TestDevice {
public:
    SyncedCamera()
    {
        // The product id differs from the 401A of the fixture's camera, so binding by hardware id
        // finds this device.
        device_ = usb::testing::DeviceDescriptor(0xF1C7, 0x401B);
        // Endpoint 0x81 carries data in packets of up to 64 bytes, and 0x83 carries one sync byte
        // a packet.
        config_ = usb::testing::Configuration({{0x81, 1, 64}, {0x83, 1, 1}});
    }
    size_t IsochronousPacket(uint8_t endpoint, uint32_t frame, std::span<uint8_t> buffer, USBD_STATUS &status) override
    {
        status = USBD_STATUS_SUCCESS;
        // The top bit is set and the low seven bits are the bus frame, so frame 5 gives 0x85 on
        // both endpoints. The value repeats every 128 frames, as frame 133 gives 0x85 too, but it
        // is never zero.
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

TEST_F(CamFrameTest, ASyncPipeRidesInTheRingBesideTheDataPipe)
{
    // The entries are in the order of the device's endpoints: data for 0x81, then sync for 0x83.
    SetStubPipeEntries({CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO),
                        CamframePipeEntry(CAMFRAME_PIPE_SYNC, CAMFRAME_ASSOC_VIDEO)});
    SetStubSetting(std::nullopt);
    PDEVICE_OBJECT pdo = bus_->PlugIn(std::make_unique<SyncedCamera>());
    EXPECT_EQ(machine().Pnp().AddDevice(driver_, pdo), STATUS_SUCCESS);
    EXPECT_EQ(machine().Pnp().SendRequest(pdo, kernel::PnpRequest::Start), STATUS_SUCCESS);
    streaming::Adapter *synced = host_.Bind("USB\\VID_F1C7&PID_401B");
    ASSERT_NE(synced, nullptr);
    NTSTATUS status;
    auto pin = host_.OpenPin(synced, 0, StubFormat(), status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    // Taken before the run, so that only requests sent after it are counted below.
    const size_t before = bus_->Urbs(pdo, URB_FUNCTION_ISOCH_TRANSFER);
    {
        // Both pipes start at the same virtual time, so each slot's sync and
        // data requests begin on one bus frame however slow the machine.
        const auto still = pump_.HoldLock();
        EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    }
    ASSERT_TRUE(kernel::testing::WaitOnClock(machine(), [] { return stubCounters().syncPackets >= 3 * 32; }));
    // At 32 packets a request, the 96 sync packets waited for are three sync requests. Each has a
    // data request beside it, which makes at least 6.
    EXPECT_GE(bus_->Urbs(pdo, URB_FUNCTION_ISOCH_TRANSFER) - before, 6u) << "a sync and a data request a slot";
    // The bytes can agree only when both packets come from the same bus frame, which is why the
    // two pipes had to start together.
    EXPECT_GT(stubCounters().syncMatched, 0) << "packet i of the sync area goes with data packet i";
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    // The fixture's own device is a different one, so this test removes the camera it plugged,
    // after its pin is closed.
    machine().Pnp().SendRequest(pdo, kernel::PnpRequest::Remove);
    // The entries and the setting changed at the start of the test are set again here, so that
    // they do not carry over to the next one.
    SetStubPipeEntries({});
    SetStubSetting(13);
}

} // namespace

namespace {

TEST_F(CamFrameTest, TheHostIntersectsRangesAndKeepsToThePropertyTables)
{
    struct Case {
        const char *what;
        ULONG stream;
        // Changes a valid range in place. Each case gets a new copy, so a row differs from the
        // good format by its one edit alone.
        std::function<void(std::vector<uint8_t> &)> spoil;
        NTSTATUS status;
    };
    // Two kinds of refusal: a well-formed range that fits no format of the pin gives
    // STATUS_NO_MATCH, while a malformed one gives STATUS_INVALID_PARAMETER. Adding 1 to
    // FormatSize leaves the buffer as it was, so the range claims one byte more than was passed.
    const Case cases[] = {
        {"the pin's own format", 0, [](std::vector<uint8_t> &) {}, STATUS_SUCCESS},
        {"another specifier", 0,
         [](std::vector<uint8_t> &r) { reinterpret_cast<KSDATARANGE *>(r.data())->Specifier = ks::MediaTypeVideo; },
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
        std::vector<uint8_t> range = StubFormat();
        c.spoil(range);
        NTSTATUS status;
        const std::vector<uint8_t> format = host_.Intersect(adapter_, c.stream, range, status);
        EXPECT_EQ(status, c.status);
        // A refused intersection must also return no bytes, not a partly filled format.
        EXPECT_EQ(format, c.status == STATUS_SUCCESS ? StubFormat() : std::vector<uint8_t>());
    }

    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    // Read after the pin is open, since the opening may send control requests of its own.
    const int seen = stubCounters().cameraControl;
    KSALLOCATOR_FRAMING framing{};
    EXPECT_EQ(pin->SetProperty(ks::PropertySetConnection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING, sizeof(KSPROPERTY),
                               {reinterpret_cast<uint8_t *>(&framing), sizeof framing}),
              STATUS_INVALID_DEVICE_REQUEST)
        << "a property that can only be read";
    // The set is known but has no property 5, hence a different status from the known property
    // above that cannot be set. The framing buffer only serves as some data to send.
    EXPECT_EQ(pin->SetProperty(ks::PropertySetDroppedFrames, 5, sizeof(KSPROPERTY),
                               {reinterpret_cast<uint8_t *>(&framing), sizeof framing}),
              STATUS_NOT_FOUND);
    EXPECT_EQ(stubCounters().cameraControl, seen) << "refused before the minidriver";
}

TEST_F(CamFrameTest, FiltersAreListedByTheFriendlyNameTheirInstallationWrote)
{
    usb::PortOptions options;
    options.friendlyName = "Gate camera";
    // The same model as the fixture's camera, so the two share a hardware id and only the friendly
    // name tells them apart.
    PDEVICE_OBJECT named = bus_->PlugIn(std::make_unique<usb::SimulatedCamera>(), options);
    EXPECT_EQ(machine().Pnp().AddDevice(driver_, named), STATUS_SUCCESS);
    EXPECT_EQ(machine().Pnp().SendRequest(named, kernel::PnpRequest::Start), STATUS_SUCCESS);
    for (const GUID &category : {ks::CategoryVideo, ks::CategoryCapture}) {
        const auto filters = host_.Filters(category);
        // An assertion that ends the test, because the lines below index both entries. The
        // fixture's camera was there first and is listed first.
        ASSERT_EQ(filters.size(), 2u);
        EXPECT_EQ(filters[0].friendlyName, "USB\\VID_F1C7&PID_401A") << "no name written: the hardware id";
        EXPECT_EQ(filters[1].friendlyName, "Gate camera");
        EXPECT_EQ(filters[1].hardwareId, "USB\\VID_F1C7&PID_401A");
        EXPECT_EQ(filters[1].adapter->PhysicalDevice(), named);
    }
    EXPECT_EQ(machine().Pnp().SendRequest(named, kernel::PnpRequest::Remove), STATUS_SUCCESS);
}

} // namespace

namespace {

// An adapter request carrying a Plug and Play packet of that minor code
// (none: no packet).
NTSTATUS UnknownCommand(streaming::Adapter *adapter, std::optional<UCHAR> minor)
{
    // Stays null when no minor code is given, and the request then carries no packet.
    PIRP irp = nullptr;
    if (minor) {
        // A new packet has no current stack location. Moving to the next one makes the location
        // valid, so that the major and minor codes can be written where the driver reads them.
        irp = IoAllocateIrp(2, FALSE);
        IoSetNextIrpStackLocation(irp);
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        stack->MajorFunction = IRP_MJ_PNP;
        stack->MinorFunction = *minor;
    }
    // The lambda fills in the request block before it is sent, which is how the packet reaches the
    // driver.
    const NTSTATUS status = adapter->AdapterRequest(SRB_UNKNOWN_DEVICE_COMMAND,
                                                    [irp](HW_STREAM_REQUEST_BLOCK &srb) { srb.Irp = irp; });
    // The packet was allocated here and is freed here, also after STATUS_PENDING: in the removal
    // case that is the status left untouched, not work still under way.
    if (irp != nullptr)
        IoFreeIrp(irp);
    return status;
}

TEST_F(CamFrameTest, AdapterCommands)
{
    struct Case {
        const char *what;
        // Called from the loop and not while the table is built, so a failure is reported under
        // its own row's trace.
        std::function<NTSTATUS()> send;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"paging out", [&] { return adapter_->AdapterRequest(SRB_PAGING_OUT_DRIVER); }, STATUS_SUCCESS},
        {"open device instance", [&] { return adapter_->AdapterRequest(SRB_OPEN_DEVICE_INSTANCE); },
         STATUS_NOT_IMPLEMENTED},
        {"device property", [&] { return adapter_->AdapterRequest(SRB_GET_DEVICE_PROPERTY); }, STATUS_NOT_IMPLEMENTED},
        {"initialization complete", [&] { return adapter_->AdapterRequest(SRB_INITIALIZATION_COMPLETE); },
         STATUS_NOT_IMPLEMENTED},
        {"a command past the table", [&] { return adapter_->AdapterRequest(static_cast<SRB_COMMAND>(0x1FF)); },
         STATUS_NOT_IMPLEMENTED},
        {"unknown, without a packet", [&] { return UnknownCommand(adapter_, std::nullopt); }, STATUS_NOT_IMPLEMENTED},
        {"unknown, a capabilities query", [&] { return UnknownCommand(adapter_, IRP_MN_QUERY_CAPABILITIES); },
         STATUS_NOT_IMPLEMENTED},
        {"unknown, a removal: left as it came", [&] { return UnknownCommand(adapter_, IRP_MN_REMOVE_DEVICE); },
         STATUS_PENDING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.send(), c.status);
    }
    // The framework's device record lies at the start of the extension, so the adapter's pointer
    // can be cast directly.
    auto *dev = static_cast<camframe::Device *>(adapter_->Extension());
    EXPECT_EQ(dev->State, camframe::DeviceStarted) << "none of them changes the device";
}

TEST_F(CamFrameTest, ControlRequests)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    // Turns a comparison into a status so that it fits the table. The status of GetState itself is
    // ignored, because in pause it is STATUS_NO_DATA_DETECTED even though the state is filled in.
    const auto stateIs = [&](KSSTATE expected) {
        KSSTATE state;
        pin->GetState(state);
        return state == expected ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    };
    // Lives outside the table, because the dropped frames row fills it and the checks after the
    // loop read it.
    std::vector<uint8_t> dropped(sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S));
    ULONG returned = 0;
    struct Case {
        const char *what;
        std::function<NTSTATUS()> send;
        NTSTATUS status;
    };
    // The rows share one pin and run in order, each starting from the state the one before left.
    // The refused state 7, for example, must leave the pause of an earlier row in place, so moving
    // a row changes what it tests.
    const Case cases[] = {
        {"state in stop",
         [&] {
             KSSTATE state;
             return pin->GetState(state);
         },
         STATUS_SUCCESS},
        {"to acquire", [&] { return pin->SetState(KSSTATE_ACQUIRE); }, STATUS_SUCCESS},
        {"to pause", [&] { return pin->SetState(KSSTATE_PAUSE); }, STATUS_SUCCESS},
        {"state in pause",
         [&] {
             KSSTATE state;
             return pin->GetState(state);
         },
         STATUS_NO_DATA_DETECTED},
        {"to a state there is not", [&] { return pin->SetState(static_cast<KSSTATE>(7)); }, STATUS_NOT_IMPLEMENTED},
        {"... which is not stored", [&] { return stateIs(KSSTATE_PAUSE); }, STATUS_SUCCESS},
        {"open master clock", [&] { return pin->SendControl(SRB_OPEN_MASTER_CLOCK); }, STATUS_NOT_IMPLEMENTED},
        {"set property", [&] { return pin->SendControl(SRB_SET_STREAM_PROPERTY); }, STATUS_NOT_IMPLEMENTED},
        {"indicate master clock", [&] { return pin->IndicateMasterClock(reinterpret_cast<HANDLE>(1)); },
         STATUS_SUCCESS},
        {"dropped frames",
         [&] {
             return pin->GetProperty(ks::PropertySetDroppedFrames, KSPROPERTY_DROPPEDFRAMES_CURRENT,
                                     sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S), dropped, returned);
         },
         STATUS_SUCCESS},
        {"a write on the capture stream", [&] { return pin->Write(std::vector<uint8_t>{1}); }, STATUS_NOT_IMPLEMENTED},
        {"to stop", [&] { return pin->SetState(KSSTATE_STOP); }, STATUS_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.send(), c.status);
    }
    // Set by the dropped frames row; a size other than the full structure would make the copy
    // below meaningless.
    EXPECT_EQ(returned, sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S));
    KSPROPERTY_DROPPEDFRAMES_CURRENT_S answer;
    std::memcpy(&answer, dropped.data(), sizeof answer);
    EXPECT_EQ(answer.AverageFrameSize, Image);

    // A still stream fed from the capture pipe refuses a state once the
    // capture stream is gone.
    NTSTATUS status;
    // Opened while the capture pin is still open, which is closed before the state is set: the
    // refusal must come from the lost capture stream, not from the opening.
    auto still = host_.OpenPin(adapter_, 1, StubFormat(), status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(still->SetState(KSSTATE_RUN), STATUS_INVALID_PARAMETER);
}

TEST_F(CamFrameTest, PowerMatrix)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    auto *dev = static_cast<camframe::Device *>(adapter_->Extension());
    // Channel 0 belongs to the capture stream opened above, and its IsoStopped flag is what the
    // last column checks.
    auto *chan = dev->Channels[0];
    struct Case {
        const char *what;
        DEVICE_POWER_STATE to;
        bool portEnabled;
        NTSTATUS status;
        // These are differences for the one row, not running totals.
        int saved, restored; // calls the change makes
        ULONG state;         // the power state after it
        bool isoStopped;
    };
    // Each row starts from the power state the row above left. Saving and stopping happen on a
    // direct step from D0 to D3; going by way of D1 does neither, yet the return from D3 still
    // restores. A return from D2 restores nothing, and the invalid state leaves D0 in place.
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
        // Nothing enables the port again, so the row that does this has to be the last.
        if (!c.portEnabled)
            bus_->DisablePort(pdo_);
        // Taken anew for each row, just before the request, because the counters keep running
        // through the table.
        const int saved = stubCounters().saveState, restored = stubCounters().restoreState;
        EXPECT_EQ(adapter_->AdapterRequest(SRB_CHANGE_POWER_STATE,
                                           [&c](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.DeviceState = c.to; }),
                  c.status);
        EXPECT_EQ(stubCounters().saveState - saved, c.saved);
        EXPECT_EQ(stubCounters().restoreState - restored, c.restored);
        EXPECT_EQ(dev->PowerState, c.state);
        EXPECT_EQ(camframe::IsSet(chan->IsoStopped), c.isoStopped);
    }
    // After the last row the isochronous stream is still stopped and the port disabled; setting
    // the pin to stop must succeed even so.
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

} // namespace

namespace {

TEST_F(CamFrameTest, TheCameraCountsTheFramesThatLostAPacket)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    auto first = pin->StartRead(Image);
    // A finished read shows that frames are flowing before the losses are counted, so the zero
    // below is not that of an idle stream.
    ASSERT_EQ(first->Wait(), STATUS_SUCCESS);
    EXPECT_EQ(camera_->FramesLost(), 0u) << "the ring covers every frame";
    // One ring slot stays with the bus: the other alone leaves gaps.
    usb::Fault hold;
    // Holding keeps one isochronous request from completing, so its slot is not sent again while
    // the stream runs on.
    hold.action = usb::Fault::Action::Hold;
    hold.function = URB_FUNCTION_ISOCH_TRANSFER;
    bus_->InjectFault(pdo_, hold);
    // Waits for two lost frames, the same number the register is checked against below.
    ASSERT_TRUE(kernel::testing::WaitOnClock(machine(), [this] { return camera_->FramesLost() >= 2; }));
    EXPECT_GT(bus_->isochronousStatistics(pdo_).lostFrames, 0u);
    PVOID cam = static_cast<PUCHAR>(adapter_->Extension()) + camframe::DeviceRecordSize;
    UCHAR counter[2] = {};
    ULONG length = sizeof counter;
    // With no callback, and not at DISPATCH_LEVEL, the request is finished when the call returns,
    // so the counter can be read at once.
    ASSERT_EQ(CamFrameVendorRequest(cam, 0, 0, 0x8627, counter, &length, TRUE, nullptr, nullptr), STATUS_SUCCESS);
    // The register comes low byte first: the bytes 02 01 would be 0x0102, which is 258.
    const uint32_t lost = counter[0] | counter[1] << 8;
    EXPECT_GE(lost, 2u) << "the statistics register counts them";
    // The stream is still running and may lose more frames after the register was read, so the
    // camera's own count is an upper bound and need not be equal.
    EXPECT_LE(lost, camera_->FramesLost());
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS) << "the abort ends the held request";
}

} // namespace

} // namespace camframe_tests
