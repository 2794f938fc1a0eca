// RvcamHw as its host meets it: the commands and their results, the poll
// thread's events, and stills through a bridge stand-in that plays the
// driver's registry side of the snapshot handshake and writes its file.

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

#include "camera/hwx/host_event.h"
#include "camera/hwx/hwx_param.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/views.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/modules.h"
#include "platform/win32/timing.h"

namespace {

using namespace hwx;
using namespace std::chrono_literals;

// Spelled out here and not taken from the contract header, so a change to the key there makes
// these tests fail.
constexpr const char *CameraKey = "HKEY_LOCAL_MACHINE\\Software\\Orvanta Tech\\Web Cameras\\RV2040B";
// Limits a wait in real time, not on the machine's clock. A wait that succeeds returns as soon as
// the count is reached, so the limit is only spent by a failing test.
constexpr auto RealLimit = 10s;

// The driver as the bridge reaches it: each registry set lands in the
// camera's key, and a still request is answered as the mode says.
enum class Driver { Delivers, Silent, Fails, WritesNoFile };
// One global record, because the fake exports are plain functions that take no context. The poll
// threads write through the same fakes while a test looks on, hence the mutex.
struct Bridge {
    std::mutex mutex;
    Driver driver = Driver::Delivers;
    std::vector<std::pair<std::string, LONG>> writes;
    std::filesystem::path stillFile;
    std::vector<uint8_t> still;
    int bound = 0;
} bridge;

// The machine is looked up at each call, so the fakes can use this without access to the fixture.
// The signed value is stored as the same 32 bits.
void SetCameraValue(const std::string &name, LONG value)
{
    registry::UserView(kernel::Machine::Current().Registry())
        .SetValue(CameraKey, name, registry::Value::Dword(static_cast<uint32_t>(value)));
}

std::optional<uint32_t> CameraValue(const char *name)
{
    const auto v = registry::UserView(kernel::Machine::Current().Registry()).value(CameraKey, name);
    return v ? v->AsDword() : std::nullopt;
}

// Only its address matters: it serves as the bridge handle, and the fakes turn down any other.
int handleMark;
HANDLE FakeInit() { return &handleMark; }
LONG FakeReset(HANDLE handle) { return handle == &handleMark ? 0 : -1; }
// Accepts just the camera's name and hardware key with presence 0, and counts each such call. Any
// other call returns 1, which makes WriteCameraValue give up before it sets the value.
LONG FakeUseCamera(HANDLE handle, const char *description, const char *hardwareKey, LONG presence)
{
    const std::lock_guard lock(bridge.mutex);
    const bool ours = handle == &handleMark && std::string(description) == rvcamvd::DeviceName &&
                      std::string(hardwareKey) == "VID_F1C7&PID_401A" && presence == 0;
    bridge.bound += ours ? 1 : 0;
    return ours ? 0 : 1;
}
LONG FakeSetRegistry(HANDLE handle, const char *name, LONG value)
{
    if (handle != &handleMark)
        return -1;
    const std::lock_guard lock(bridge.mutex);
    // Recorded before it is acted on, so the list holds what the plug-in asked for, in order.
    // Values that the fake driver sets for itself reach the registry but not this list.
    bridge.writes.emplace_back(name, value);
    SetCameraValue(name, value);
    // The driver's whole answer is given inside this call, so the plug-in's next read already sees
    // it. Silent matches no branch: SnapShoot stays 1 and SnapShot stays as it was.
    if (std::string(name) == "SnapShoot" && value == 1) {
        if (bridge.driver == Driver::Delivers) {
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before SnapShot says 1.
            std::ofstream(bridge.stillFile, std::ios::binary)
                .write(reinterpret_cast<const char *>(bridge.still.data()), std::streamsize(bridge.still.size()));
            SetCameraValue("SnapShot", 1);
            SetCameraValue("SnapShoot", 0);
        } else if (bridge.driver == Driver::WritesNoFile) {
            SetCameraValue("SnapShot", 1);
            SetCameraValue("SnapShoot", 0);
        } else if (bridge.driver == Driver::Fails) {
            // SnapShoot is left at 1 here, so taking the request back is up to the plug-in.
            SetCameraValue("SnapShot", 2);
        }
    }
    return 0;
}

// Makes the folder for the still file ahead of time, as an ofstream creates a file but not its
// folders.
kernel::MachineOptions WithSystemRoot(const std::filesystem::path &root)
{
    std::filesystem::create_directories(root / "twain_32" / "Orvanta" / "RV2040B");
    kernel::MachineOptions options;
    options.systemRoot = root;
    return options;
}

// The driver's still file: the header, then 352 x 288 bottom-up BGR pixels
// whose blue rises with the column, green with the row, and red fixed.
std::vector<uint8_t> RawStill()
{
    // 1024 header bytes and 352 * 288 * 3 = 304128 pixel bytes make a file of 305152 bytes.
    std::vector<uint8_t> file(1024, 0);
    file[0x40] = 1;
    for (int y = 0; y < 288; ++y) {
        for (int x = 0; x < 352; ++x) {
            // Column 0 gives 0, column 175 gives 175 * 255 / 351 = 127 and column 351 gives 255.
            // The product is computed as int, so nothing is cut off before the division.
            file.push_back(static_cast<uint8_t>(x * 255 / 351));
            file.push_back(static_cast<uint8_t>(y * 255 / 287));
            file.push_back(7);
        }
    }
    return file;
}

// A folder of the test's own for the machine's system root.
std::filesystem::path TestRoot()
{
    // The process id keeps parallel runs apart and the test's name keeps tests apart. Within one
    // test the path is the same at each call, which the fixture depends on.
    return std::filesystem::temp_directory_path() / ("rvcamhw-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

class Plugin : public kernel::testing::KernelTest {
protected:
    // The base class is built before root_ exists, so the path is asked for here and once more for
    // the member. Both must name the same folder.
    Plugin() : KernelTest(WithSystemRoot(TestRoot()))
    {
        // The sleep mode is not part of the fixture and would carry over to later tests, so the
        // destructor sets the other mode again.
        win32::SetSleepMode(win32::SleepMode::AdvanceClock);
        registry::UserView(machine().Registry()).CreateKey(CameraKey);
        // The bridge record outlives each test, so whatever a test may have changed is set anew
        // here.
        const std::lock_guard lock(bridge.mutex);
        bridge.driver = Driver::Delivers;
        bridge.writes.clear();
        bridge.bound = 0;
        bridge.stillFile = root_ / "twain_32" / "Orvanta" / "RV2040B" / "SnapRaw.dat";
        bridge.still = RawStill();
    }
    // Each test has to close its instances before this runs. One that leaves early through a
    // failed ASSERT can therefore report left-over memory as a second failure.
    ~Plugin() override
    {
        win32::SetSleepMode(win32::SleepMode::WaitForClock);
        EXPECT_EQ(win32::GlobalLedger::LiveCount(), 0u) << "global memory left behind";
        EXPECT_TRUE(win32::Modules::Loaded().empty());
        std::filesystem::remove_all(root_);
    }

    static uint32_t Call(HwxInstance *instance, uint32_t command, HwxParam &block)
    {
        const uint32_t result = rvHwExtdFeaturesEntryPoint(instance, command, &block);
        EXPECT_EQ(block.Result, result) << "the result is also in the block";
        return result;
    }

    static HwxInstance *OpenInstance()
    {
        HwxParam block{};
        EXPECT_EQ(Call(nullptr, KVH_HWX_OPEN, block), HwxSuccess);
        return block.open.Instance;
    }

    static uint32_t Subscribe(HwxInstance *instance, uint32_t kind, HostEvent *event)
    {
        HwxParam block{};
        block.subscription.Event = event->Handle();
        block.subscription.Kind = kind;
        return Call(instance, KVH_HWX_EVENT_SUBSCRIBE, block);
    }

    static uint32_t Close(HwxInstance *instance)
    {
        HwxParam block{};
        return Call(instance, KVH_HWX_CLOSE, block);
    }

    // The poll threads sleep on the machine's clock, moving it at each pass:
    // the predicate is checked at each of its steps.
    bool Eventually(const std::function<bool()> &holds) { return kernel::testing::WaitOnClock(machine(), holds); }

    uint32_t Capture(HwxInstance *instance, uint32_t index, std::vector<uint8_t> &buffer)
    {
        HwxParam block{};
        block.capture.FormatIndex = index;
        block.capture.BufferSize = static_cast<uint32_t>(buffer.size());
        block.capture.Buffer = buffer.data();
        return Call(instance, KVH_HWX_STI_CAPTURE_IMAGE, block);
    }

    std::filesystem::path root_ = TestRoot();
    // Stands in under the name that WriteCameraValue loads, with the four functions it binds. If
    // one were missing, every write would fail.
    win32::FakeModule bridgeModule_{"RvcamIf",
                                    {{"DS2WDM_Init", win32::Modules::EntryOf(&FakeInit)},
                                     {"DS2WDM_Reset", win32::Modules::EntryOf(&FakeReset)},
                                     {"DS2WDM_UseCamera", win32::Modules::EntryOf(&FakeUseCamera)},
                                     {"DS2WDM_Set_Registry", win32::Modules::EntryOf(&FakeSetRegistry)}}};
};

TEST_F(Plugin, QueriesFillTheBlock)
{
    HwxInstance *instance = OpenInstance();
    HwxParam block{};
    // Asked with a null instance: the version and the capabilities need no open.
    EXPECT_EQ(Call(nullptr, KVH_HWX_QUERY_VERSION, block), HwxSuccess);
    EXPECT_EQ(block.words.Value, 0x100u);
    block = {};
    EXPECT_EQ(Call(nullptr, KVH_HWX_QUERY_HW_CAPABILITIES, block), HwxSuccess);
    EXPECT_EQ(block.words.Value, 1u);
    EXPECT_EQ(block.words.Value2, 1u);
    block = {};
    EXPECT_EQ(Call(instance, KVH_HWX_STI_QUERY_IMAGE_FORMAT_LIST_SZ, block), HwxSuccess);
    EXPECT_EQ(block.words.Value, 4u);
    block = {};
    EXPECT_EQ(Call(instance, KVH_HWX_STI_QUERY_IMAGE_FORMAT, block), HwxSuccess);
    EXPECT_EQ(block.formats.Count, 4u);
    // Written out, not taken from ImageFormats, so a wrong entry there cannot agree with itself.
    // Each size is width * height * 3, such as 176 * 144 * 3 = 76032.
    const uint32_t expected[4][3] = {{160, 120, 57600}, {176, 144, 76032}, {320, 240, 230400}, {352, 288, 304128}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(block.formats.Formats[i].Width, expected[i][0]);
        EXPECT_EQ(block.formats.Formats[i].Height, expected[i][1]);
        EXPECT_EQ(block.formats.Formats[i].Bytes, expected[i][2]);
    }
    // The 9 shows that the refusal itself writes the 0, and that it was not there before.
    block.formats.Count = 9;
    EXPECT_EQ(Call(nullptr, KVH_HWX_STI_QUERY_IMAGE_FORMAT, block), HwxFailed);
    EXPECT_EQ(block.formats.Count, 0u);
    EXPECT_EQ(Call(nullptr, KVH_HWX_STI_QUERY_IMAGE_FORMAT_LIST_SZ, block), HwxFailed);
    EXPECT_EQ(Close(instance), HwxSuccess);
}

TEST_F(Plugin, UnknownCommandsAndANullBlock)
{
    // 0x1300 and 0x130A are the neighbours of the command range, which runs from 0x1301 to 0x1309.
    for (const uint32_t command : {0x1300u, 0x130Au, 0u}) {
        HwxParam block{};
        EXPECT_EQ(Call(nullptr, command, block), HwxUnknownCommand) << command;
    }
    // Calls the entry point directly, as Call needs a block to compare the result with. A null
    // block fails whatever the command, so even the version query is refused.
    for (uint32_t command = KVH_HWX_QUERY_VERSION; command <= KVH_HWX_STI_CAPTURE_IMAGE; ++command)
        EXPECT_EQ(rvHwExtdFeaturesEntryPoint(nullptr, command, nullptr), HwxFailed) << command;
    // An open without a block must be refused before it allocates, or the memory would have no
    // owner.
    EXPECT_EQ(win32::GlobalLedger::LiveCount(), 0u);
}

TEST_F(Plugin, OpenGivesANamedInstanceInGlobalMemoryAndCloseFreesIt)
{
    HwxParam block{};
    // Filled with x so that the string comparison also proves that the terminating zero was
    // copied.
    std::memset(block.open.DeviceName, 'x', sizeof block.open.DeviceName);
    ASSERT_EQ(Call(nullptr, KVH_HWX_OPEN, block), HwxSuccess);
    EXPECT_STREQ(block.open.DeviceName, "Orvanta WebCam Halo");
    HwxInstance *instance = block.open.Instance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Tag, 4407873u);
    EXPECT_EQ(instance->One, 1u);
    const auto live = win32::GlobalLedger::Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(live[0].movable);
    // The single lock is the one that Open takes and Close gives back.
    EXPECT_EQ(live[0].locks, 1u);

    EXPECT_EQ(Close(instance), HwxSuccess);
    EXPECT_EQ(win32::GlobalLedger::LiveCount(), 0u);
    // The address now points to freed memory. It can still be passed, since the set is searched by
    // address alone.
    EXPECT_EQ(Close(instance), HwxFailed) << "a closed instance is refused";
    EXPECT_EQ(Close(nullptr), HwxFailed);
}

TEST_F(Plugin, SubscriptionsNeedAnOpenInstanceAndAKnownKind)
{
    HostEvent event;
    EXPECT_EQ(Subscribe(nullptr, KVH_HWX_EVENT_DEVCHG_CONNECT, &event), HwxFailed);
    // A real address, but of another type: it must be refused by lookup, as reading it as an
    // instance would make no sense.
    auto *stranger = reinterpret_cast<HwxInstance *>(&event);
    EXPECT_EQ(Subscribe(stranger, KVH_HWX_EVENT_DEVCHG_CONNECT, &event), HwxFailed) << "before any open";
    HwxInstance *instance = OpenInstance();
    // 255 and 260 lie just outside the kinds 256 to 259.
    for (const uint32_t kind : {255u, 260u, 0u}) {
        EXPECT_EQ(Subscribe(instance, kind, &event), HwxFailed) << kind;
        HwxParam block{};
        block.subscription.Kind = kind;
        EXPECT_EQ(Call(instance, KVH_HWX_EVENT_UNSUBSCRIBE, block), HwxFailed) << kind;
    }
    EXPECT_EQ(instance->Thread, nullptr) << "no thread for a refused subscription";
    EXPECT_EQ(Close(instance), HwxSuccess);
}

TEST_F(Plugin, TheStatusSetsConnectOrDisconnectOnEveryPass)
{
    SetCameraValue("DriverStatus", 3);
    // Taken before the open, so the time measured at the end covers every pass of the thread.
    const DWORD start = win32::GetTickCount();
    HwxInstance *instance = OpenInstance();
    HostEvent connect, disconnect;
    ASSERT_EQ(Subscribe(instance, KVH_HWX_EVENT_DEVCHG_CONNECT, &connect), HwxSuccess);
    ASSERT_EQ(Subscribe(instance, KVH_HWX_EVENT_DEVCHG_DISCONNECT, &disconnect), HwxSuccess);
    EXPECT_EQ(instance->Running.load(), 1u) << "the subscription returns once the thread runs";
    EXPECT_TRUE(connect.WaitForSets(3, RealLimit));
    EXPECT_EQ(disconnect.Sets(), 0u);

    SetCameraValue("DriverStatus", 8);
    EXPECT_TRUE(disconnect.WaitForSets(2, RealLimit));
    // Two disconnects show that the passes now read status 8, so the connect count must stand
    // still over the next two.
    const uint32_t connects = connect.Sets();
    EXPECT_TRUE(disconnect.WaitForSets(4, RealLimit));
    EXPECT_EQ(connect.Sets(), connects);
    EXPECT_EQ(Close(instance), HwxSuccess);
    // One pass, and one event, every 250 ms of the clock.
    const double passes = (win32::GetTickCount() - start) / 250.0;
    // Each pass sets one of the two events, so their sum counts the passes: 3 connects and 4
    // disconnects fit 1750 / 250 = 7. The slack of 1.5 covers the passes under way at the start
    // and at the end.
    EXPECT_NEAR(connect.Sets() + disconnect.Sets(), passes, 1.5);
}

TEST_F(Plugin, TheButtonTriggerIsResetThroughTheDriverAndSignalledByStatus)
{
    struct Case {
        LONG status;
        uint32_t captures;
        uint32_t launches;
    };
    // Status 5 turns the button into a capture, 3 and 7 into a launch, and 1 and 8 into neither,
    // though the trigger is reset in all five cases.
    const Case cases[] = {{5, 1, 0}, {3, 0, 1}, {7, 0, 1}, {1, 0, 0}, {8, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        SetCameraValue("DriverStatus", c.status);
        HwxInstance *instance = OpenInstance();
        HostEvent capture, launch;
        ASSERT_EQ(Subscribe(instance, KVH_HWX_EVENT_SNAPBTN_CAPTURE_PIC, &capture), HwxSuccess);
        ASSERT_EQ(Subscribe(instance, KVH_HWX_EVENT_SNAPBTN_LAUNCH_APP, &launch), HwxSuccess);
        SetCameraValue("TimerTrigger", 1);
        // The test sets only the 1, so a 0 proves that a pass saw the trigger and wrote it back
        // through the bridge.
        EXPECT_TRUE(Eventually([] { return CameraValue("TimerTrigger") == 0u; }));
        // A few passes more: the trigger fires once.
        const DWORD now = win32::GetTickCount();
        // More than 1000 ms is about four passes of 250 ms. A trigger left standing would raise
        // the counts above 1 in that time. The unsigned difference stays right when the tick count
        // wraps.
        EXPECT_TRUE(Eventually([now] { return win32::GetTickCount() - now > 1000; }));
        // Closing ends the thread, so the counts read below are final.
        EXPECT_EQ(Close(instance), HwxSuccess);
        EXPECT_EQ(capture.Sets(), c.captures);
        EXPECT_EQ(launch.Sets(), c.launches);
        const std::lock_guard lock(bridge.mutex);
        ASSERT_FALSE(bridge.writes.empty());
        EXPECT_EQ(bridge.writes.back(), (std::pair<std::string, LONG>("TimerTrigger", 0)));
        // Cleared so that the next case cannot pass on this one's write.
        bridge.writes.clear();
    }
}

TEST_F(Plugin, UnsubscribingClearsTheSlotAndTheThreadGoesOn)
{
    SetCameraValue("DriverStatus", 3);
    HwxInstance *instance = OpenInstance();
    HostEvent connect;
    ASSERT_EQ(Subscribe(instance, KVH_HWX_EVENT_DEVCHG_CONNECT, &connect), HwxSuccess);
    EXPECT_TRUE(connect.WaitForSets(1, RealLimit));
    HwxParam block{};
    block.subscription.Kind = KVH_HWX_EVENT_DEVCHG_CONNECT;
    ASSERT_EQ(Call(instance, KVH_HWX_EVENT_UNSUBSCRIBE, block), HwxSuccess);
    // A pass under way may have taken the event before the slot was cleared:
    // two whole passes later none can still hold it.
    const auto wholePass = [this] {
        // The trigger is used as a marker: the thread resets it even though nobody subscribed to
        // the button, so a 0 shows that a pass has read it.
        SetCameraValue("TimerTrigger", 1);
        return Eventually([] { return CameraValue("TimerTrigger") == 0u; });
    };
    ASSERT_TRUE(wholePass());
    ASSERT_TRUE(wholePass());
    // Connect was set on each pass while subscribed, so one more whole pass is enough to show a
    // slot that was not cleared.
    const uint32_t sets = connect.Sets();
    EXPECT_TRUE(wholePass()) << "the thread still polls";
    EXPECT_EQ(connect.Sets(), sets);
    EXPECT_EQ(Close(instance), HwxSuccess);
}

TEST_F(Plugin, EachOpenHasItsOwnThreadAndCloseJoinsIt)
{
    SetCameraValue("DriverStatus", 3);
    HwxInstance *first = OpenInstance();
    HwxInstance *second = OpenInstance();
    HostEvent a, b;
    ASSERT_EQ(Subscribe(first, KVH_HWX_EVENT_DEVCHG_CONNECT, &a), HwxSuccess);
    ASSERT_EQ(Subscribe(second, KVH_HWX_EVENT_DEVCHG_CONNECT, &b), HwxSuccess);
    EXPECT_NE(first->Thread, second->Thread);
    EXPECT_TRUE(a.WaitForSets(2, RealLimit));
    EXPECT_TRUE(b.WaitForSets(2, RealLimit));
    EXPECT_EQ(Close(first), HwxSuccess);
    // Read only after Close has joined the thread, so no set can still be on its way.
    const uint32_t setsAfterClose = a.Sets();
    // Three more passes of the second thread give the first one, were it still alive, time to set
    // its event and be noticed.
    EXPECT_TRUE(b.WaitForSets(b.Sets() + 3, RealLimit)) << "the second instance's thread goes on";
    EXPECT_EQ(a.Sets(), setsAfterClose) << "the first one's thread has ended";
    EXPECT_EQ(Close(second), HwxSuccess);
}

TEST_F(Plugin, CaptureRefusesBadRequestsBeforeAskingTheDriver)
{
    SetCameraValue("DriverStatus", 5);
    HwxInstance *instance = OpenInstance();
    struct Case {
        const char *what;
        LONG status;
        uint32_t index;
        size_t size;
        bool buffer;
        uint32_t result;
    };
    // Status 5, index 0 and 57600 bytes would be accepted, and each row spoils one part of that.
    // Index 4 comes with room for the largest format, so the size cannot be the cause of its
    // refusal.
    const Case cases[] = {
        {"a byte short", 5, 0, 57599, true, HwxBufferTooSmall},
        {"not streaming", 7, 0, 57600, true, HwxFailed},
        {"no status", -1, 0, 57600, true, HwxFailed},
        {"index past the formats", 5, 4, 304128, true, HwxFailed},
        {"no buffer", 5, 0, 57600, false, HwxFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A negative status in the table stands for a missing value, so it is deleted and not
        // stored. ReadCameraValue reports a missing value as -1.
        if (c.status < 0)
            registry::UserView(machine().Registry()).DeleteValue(CameraKey, "DriverStatus");
        else
            SetCameraValue("DriverStatus", c.status);
        std::vector<uint8_t> buffer(c.size, 0xAB);
        HwxParam block{};
        block.capture = {c.index, static_cast<uint32_t>(c.size), c.buffer ? buffer.data() : nullptr};
        EXPECT_EQ(Call(instance, KVH_HWX_STI_CAPTURE_IMAGE, block), c.result);
        EXPECT_EQ(buffer, std::vector<uint8_t>(c.size, 0xAB));
    }
    std::vector<uint8_t> buffer(57600);
    SetCameraValue("DriverStatus", 5);
    // Everything else about this request is in order, so the null instance alone causes the
    // refusal.
    EXPECT_EQ(Capture(nullptr, 0, buffer), HwxFailed);
    // No write means that no snapshot was even begun. Nothing was subscribed, so no poll thread
    // runs and the list can be read without the lock.
    EXPECT_TRUE(bridge.writes.empty());
    EXPECT_EQ(Close(instance), HwxSuccess);
}

TEST_F(Plugin, TheFullSizeStillIsTheFilesPixelsAndTheHandshakeRunsTwice)
{
    SetCameraValue("DriverStatus", 5);
    HwxInstance *instance = OpenInstance();
    // Sixteen bytes more than the format needs, to show an overrun.
    std::vector<uint8_t> buffer(304128 + 16, 0xAB);
    ASSERT_EQ(Capture(instance, 3, buffer), HwxSuccess);
    // Format 3 has the size of the source, so its bytes are those behind the 1024-byte header,
    // unscaled and in the file's order.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 304128, bridge.still.begin() + 1024));
    EXPECT_EQ(buffer[304128], 0xAB) << "nothing past the format's bytes";
    using W = std::pair<std::string, LONG>;
    // The first request is withdrawn also when the driver took it.
    const std::vector<W> twice = {{"SnapShot", 0}, {"SnapShoot", 1}, {"SnapShot", 0}, {"SnapShoot", 0},
                                  {"SnapShot", 0}, {"SnapShoot", 1}, {"SnapShot", 0}};
    // The first four writes are one handshake and the last three a second. Each clears SnapShot
    // before it raises SnapShoot, so an old result cannot be taken for the new one, and clears it
    // again once the result is in.
    EXPECT_EQ(bridge.writes, twice);
    // Four writes and then three make 7, each of them selecting the camera afresh.
    EXPECT_EQ(bridge.bound, 7) << "one bound bridge handle a write";
    EXPECT_EQ(Close(instance), HwxSuccess);
}

TEST_F(Plugin, SmallerStillsAreResizedBottomUpRows)
{
    SetCameraValue("DriverStatus", 5);
    HwxInstance *instance = OpenInstance();
    for (const uint32_t index : {0u, 1u, 2u}) {
        const HwxImageFormat f = ImageFormats[index];
        SCOPED_TRACE(f.Width);
        std::vector<uint8_t> buffer(f.Bytes, 0xAB);
        ASSERT_EQ(Capture(instance, index, buffer), HwxSuccess);
        // Red stays, blue follows the column and green the row of the
        // source, so the rows keep their order and direction.
        const size_t row = f.Width * 3;
        // The first pixel comes from the first column and the first row of the file, where blue
        // and green are 0 and red is 7.
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], 0);
        EXPECT_EQ(buffer[2], 7);
        // Red at the start of the last row checks the row length: for 160 x 120 it is byte 119 *
        // 480 + 2 = 57122. Padding between rows would put another channel there.
        EXPECT_EQ(buffer[(f.Height - 1) * row + 2], 7);
        // Green reaches 255 in the source's last row. The bound of 200 leaves room for how the
        // resize samples near the edge.
        EXPECT_GT(buffer[(f.Height - 1) * row + 1], 200) << "the last row is from the source's top";
        EXPECT_GT(buffer[(f.Width - 1) * 3], 200) << "the last column from the source's right";
    }
    EXPECT_EQ(Close(instance), HwxSuccess);
}

TEST_F(Plugin, AStillTheDriverDoesNotDeliverFailsWithTheBufferUntouched)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        std::vector<std::pair<std::string, LONG>> writes; // empty: not looked at
        // True where the driver never gives a result, so that only the time limit ends the wait.
        bool waitsItsBound;
    };
    // The last three cases report success but leave no usable file: none at all, one that is a
    // single pixel byte short, and one that ends inside the 1024-byte header. The smallest format
    // is asked for, so even that needs the whole source picture.
    const Case cases[] = {
        {"driver silent",
         [] { bridge.driver = Driver::Silent; },
         {{"SnapShot", 0}, {"SnapShoot", 1}, {"SnapShoot", 0}},
         true},
        {"driver reports failure",
         [] { bridge.driver = Driver::Fails; },
         {{"SnapShot", 0}, {"SnapShoot", 1}, {"SnapShoot", 0}},
         false},
        // A result of 1 left from an earlier still is not this one's.
        {"stale result",
         [] {
             // The plug-in's first write sets SnapShot to 0. Without it the wait would end at once
             // on this old 1.
             bridge.driver = Driver::Silent;
             SetCameraValue("SnapShot", 1);
         },
         {{"SnapShot", 0}, {"SnapShoot", 1}, {"SnapShoot", 0}},
         true},
        {"file missing", [] { bridge.driver = Driver::WritesNoFile; }, {}, false},
        {"file short", [] { bridge.still.resize(1024 + 304127); }, {}, false},
        {"header only", [] { bridge.still.resize(1000); }, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::lock_guard lock(bridge.mutex);
            bridge.driver = Driver::Delivers;
            bridge.still = RawStill();
            bridge.writes.clear();
            // A still left by an earlier case could otherwise be read as this one's and hide the
            // failure.
            std::filesystem::remove(bridge.stillFile);
            // Runs after the reset to a delivering driver with a full file, so a case changes only
            // what it names.
            c.arrange();
        }
        SetCameraValue("DriverStatus", 5);
        HwxInstance *instance = OpenInstance();
        std::vector<uint8_t> buffer(57600, 0xAB);
        const DWORD start = win32::GetTickCount();
        EXPECT_EQ(Capture(instance, 0, buffer), HwxFailed);
        EXPECT_EQ(buffer, std::vector<uint8_t>(57600, 0xAB));
        if (!c.writes.empty()) {
            EXPECT_EQ(bridge.writes, c.writes);
        }
        // Measured on the machine's clock, which the sleeps move forward, so it is simulated time
        // and not the test's real running time.
        const DWORD waited = win32::GetTickCount() - start;
        if (c.waitsItsBound) {
            EXPECT_GT(waited, 5000u) << "the wait runs its bound";
            EXPECT_LT(waited, 5200u) << "and pauses no longer than a read apart";
        } else {
            // A reported failure or a bad file must end the capture early, without waiting for the
            // limit.
            EXPECT_LT(waited, 5000u);
        }
        EXPECT_EQ(Close(instance), HwxSuccess);
    }
}

TEST(PluginLibrary, ExportsTheEntryPointAloneByItsPlainName)
{
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
    // library's symbols from serving other libraries.
    void *library = dlopen(RVCAMHW_FOLDER "/libRvcamHw.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<decltype(&rvHwExtdFeaturesEntryPoint)>(
        dlsym(library, "rvHwExtdFeaturesEntryPoint"));
    ASSERT_NE(entry, nullptr);
    // This is the mangled name of hwx::CaptureStill with its HwxParam::Capture reference. It must
    // follow any change of that signature, or the check passes without testing anything.
    EXPECT_EQ(dlsym(library, "_ZN3hwx12CaptureStillERKNS_8HwxParam7CaptureE"), nullptr);
    HwxParam block{};
    // The version query opens no instance, so nothing is left to close before the library is
    // unloaded.
    EXPECT_EQ(entry(nullptr, KVH_HWX_QUERY_VERSION, &block), HwxSuccess);
    EXPECT_EQ(block.words.Value, 0x100u);
    dlclose(library);
}

} // namespace
