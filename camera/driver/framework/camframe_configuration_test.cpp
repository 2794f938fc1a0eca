// CamFrame's start on the devices it meets: pipe classification, malformed
// configurations, and the requests that go to the delayed queue.

#include "camera/driver/framework/testing/camframe_fixture.h"

namespace camframe_tests {

namespace {

// Devices that the stub driver starts on, one a case.
class Configurations : public services::testing::DriverRig {
protected:
    // The stub's pipe entries are set through a free function and not held in the fixture, so they
    // are emptied here once the rig is down; otherwise the last case's entries would still be set
    // when the next test begins.
    ~Configurations() override
    {
        EndRig();
        SetStubPipeEntries({});
    }

    // Plugs the device, starts the stub on it and removes it again; the
    // start's status.
    NTSTATUS StartCamera(std::unique_ptr<usb::Device> device)
    {
        // A test calls this once per case, so the driver is loaded on the first call and reused
        // for the devices that follow.
        if (driver_ == nullptr)
            Load("RvcamVd", StubDriverEntry);
        EXPECT_EQ(Add(std::move(device)), STATUS_SUCCESS);
        const NTSTATUS status = Pnp(kernel::PnpRequest::Start);
        // Cleared before the search, so a start that leaves no stream descriptor reports 0 and not
        // the count of the case before.
        streams_ = 0;
        for (streaming::Adapter *a : streaming::Adapter::All()) {
            if (a->PhysicalDevice() == pdo_ && a->Descriptor() != nullptr)
                streams_ = a->Descriptor()->StreamHeader.NumberOfStreams;
        }
        // The removal comes after the stream count is read, and also after a refused start, so
        // that the next case can plug a new device.
        Pnp(kernel::PnpRequest::Remove);
        return status;
    }

    ULONG streams_ = 0;
};

TEST_F(Configurations, PipeClassification)
{
    const USHORT sharedBoth = CamframePipeEntry(CAMFRAME_PIPE_SHARED, CAMFRAME_ASSOC_BOTH);
    const USHORT dataVideo = CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO);
    const USHORT dataStill = CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_STILL);
    const USHORT dataBoth = CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_BOTH);
    const USHORT unused = CamframePipeEntry(CAMFRAME_PIPE_UNUSED, CAMFRAME_ASSOC_VIDEO);
    const USHORT odd = CamframePipeEntry(16, CAMFRAME_ASSOC_VIDEO);
    struct Case {
        const char *what;
        std::vector<USHORT> entries;
        NTSTATUS status;
        ULONG streams;
    };
    // The counts add up over a row's entries: a shared pipe for both streams gives 2, a data pipe
    // for one stream gives 1. Shared plus still is 2 + 1 = 3 and is refused, as is a sum of 0.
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
        SetStubPipeEntries(c.entries);
        EXPECT_EQ(StartCamera(std::make_unique<usb::SimulatedCamera>()), c.status);
        EXPECT_EQ(streams_, c.streams);
    }
}

// A device whose configuration descriptor is what the case says, the
// second read possibly different from the first.
class ScriptedConfiguration : public usb::testing::TestDevice {
public:
    // The first argument answers the first read of the configuration, the second answers each
    // later read. A case that needs no change between reads passes the same bytes twice.
    ScriptedConfiguration(std::vector<uint8_t> first, std::vector<uint8_t> second)
        : first_(std::move(first)), second_(std::move(second))
    {
    }
    std::vector<uint8_t> Descriptor(uint8_t type, uint8_t index) override
    {
        // Type 2 is the USB configuration descriptor; requests for other types get the base
        // device's answer and are not counted.
        if (type != 2)
            return TestDevice::Descriptor(type, index);
        return reads_++ == 0 ? first_ : second_;
    }

private:
    std::vector<uint8_t> first_, second_;
    // Counts over the life of the device and is not reset, so each case needs a new device to see
    // first_ again.
    int reads_ = 0;
};

TEST_F(Configurations, MalformedConfigurationsAreRefusedAtInitialisation)
{
    // Long enough to need a second read.
    const std::vector<uint8_t> good = usb::testing::Configuration(
        {{0x81, 1, 512}, {0x82, 3, 8}, {0x83, 3, 8}, {0x84, 3, 8}, {0x85, 3, 8}, {0x86, 3, 8}, {0x87, 3, 8}});
    // With the standard sizes this is 9 for the configuration, 9 for the interface and 7 × 7 for
    // the endpoints, 67 bytes.
    ASSERT_GT(good.size(), 64u);
    auto zeroLength = good;
    // The first endpoint descriptor begins at 9 + 9 = 18 and takes 7 bytes, so this is the length
    // byte of the second. A walk that advances by that length would stay where it is.
    zeroLength[18 + 7] = 0;
    auto pastTheEnd = good;
    // The first endpoint now claims to reach byte 218, far beyond the 67 the configuration holds.
    pastTheEnd[18] = 200;
    auto changed = good;
    // Byte 2 is the low byte of the total length. 67 + 7 = 74 still fits in it, so the high byte
    // can stay, and the padding below makes the data as long as the new total claims.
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
    // One plain data pipe, which is a valid map, so the refusals below come from the descriptors
    // and not from the entries.
    SetStubPipeEntries({CamframePipeEntry(CAMFRAME_PIPE_DATA, CAMFRAME_ASSOC_VIDEO)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StartCamera(std::make_unique<ScriptedConfiguration>(c.first, c.second)), STATUS_INVALID_PARAMETER);
    }
    EXPECT_EQ(StartCamera(std::make_unique<ScriptedConfiguration>(good, good)), STATUS_SUCCESS)
        << "the sound one starts";
}

TEST_F(CamFrameTest, IsoStreamStateAndVendorRequestsAtDispatchLevelGoToTheDelayedQueue)
{
    auto pin = OpenCapture();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // The camera's own context follows the framework's record in the device extension, and the
    // framework calls below take that pointer.
    PVOID cam = static_cast<PUCHAR>(adapter_->Extension()) + camframe::DeviceRecordSize;
    // FALSE asks for the stream to start and TRUE for it to stop; asking for the state it is
    // already in is an error.
    EXPECT_EQ(camframe::SetIsoStreamState(cam, FALSE), STATUS_INVALID_PARAMETER) << "already running";
    EXPECT_EQ(camframe::SetIsoStreamState(cam, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(camframe::SetIsoStreamState(cam, TRUE), STATUS_INVALID_PARAMETER) << "already stopped";
    // Queued while the stream is stopped, so it can complete only if the delayed start below
    // really happens.
    auto waiting = pin->StartRead(Image);
    {
        // The raised level ends with this scope, before the wait: a thread may not block at
        // DISPATCH_LEVEL.
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        EXPECT_EQ(camframe::SetIsoStreamState(cam, FALSE), STATUS_PENDING);
    }
    EXPECT_EQ(waiting->Wait(), STATUS_SUCCESS) << "the read waited through the stop and got a frame";

    // The callback is passed as a plain function pointer, so its lambda cannot capture and needs a
    // static to write to. The assignment below resets it when the test is repeated in one process.
    static std::atomic<NTSTATUS> reported;
    reported = STATUS_PENDING;
    // Both must stay alive until the callback has reported, because the pending request uses them
    // after the call has returned.
    UCHAR revision = 0;
    ULONG length = 1;
    {
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        EXPECT_EQ(CamFrameVendorRequest(
                      cam, 0, 0, 0x8101, &revision, &length, TRUE,
                      [](PVOID, PVOID, NTSTATUS status) { reported = status; }, nullptr),
                  STATUS_PENDING);
    }
    ASSERT_TRUE(kernel::testing::WaitOnClock(machine(), [] { return reported != STATUS_PENDING; }));
    EXPECT_EQ(reported, STATUS_SUCCESS);
    EXPECT_EQ(revision, 0x21);
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

} // namespace

} // namespace camframe_tests
