/*
 * Tests the making and ending of a control against a faked outside world: cameras, driver status,
 * user interface library, registry and message boxes. Each test sets up that world first, because
 * creation reads it at once, then makes the control and compares what the fakes recorded. Teardown
 * is checked as well, by the count of running previews, live memory blocks and loaded modules.
 */
#include "camera/twain/control.h"

#include <gtest/gtest.h>

#include "camera/twain/testing/twain_test.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/last_error.h"
#include "platform/win32/user_dialogs.h"
#include "platform/win32/window_positions.h"

namespace twain {
namespace {

class ControlTest : public testing::TwainTest {
protected:
    // Message boxes shown, by text.
    std::vector<std::string> boxes;
    void RecordBoxes()
    {
        // The handler stands in for the real box, so a test never waits for a user, and it checks
        // the caption of each box it records.
        win32::SetMessageBoxHandler([this](const std::string &text, const std::string &caption, UINT) {
            EXPECT_EQ(caption, "Halo TWAIN");
            boxes.push_back(text);
            return win32::IDOK;
        });
    }
};

// Each row makes and destroys one control. Status 3 with a preview that cannot be built yields no
// control, while status 5 with the same trouble yields a control and a message.
TEST_F(ControlTest, TheDriverStatusDecidesBetweenPreviewMessageAndFailure)
{
    const struct {
        int status;
        bool cameraPresent;
        bool previewBuilds;
        bool made;
        int started;
        const char *message;
    } cases[] = {
        // Those without a camera first: the camera, once plugged in, stays.
        {3, false, true, false, 0, nullptr},
        {8, false, true, true, 0, "Camera is not connected to PC"},
        {-1, false, true, true, 0, "Camera is not connected to PC"},
        {3, true, true, true, 1, nullptr},
        {7, true, true, true, 1, nullptr},
        {3, true, false, false, 0, nullptr},
        {5, true, true, true, 1, nullptr},
        {5, true, false, true, 0, "Camera is used by another application"},
        {8, true, true, true, 1, nullptr},
    };
    RecordBoxes();
    bool plugged = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        if (c.cameraPresent && !plugged) {
            InstallCamera("Orvanta WebCam Halo");
            plugged = true;
        }
        SetDword("DriverStatus", c.status);
        // The camera stays installed but its preview fails to build, which separates a camera in
        // use from one that is missing.
        outside.failingDevices = c.previewBuilds ? std::vector<std::string>{}
                                                 : std::vector<std::string>{"Orvanta WebCam Halo"};
        boxes.clear();
        // Creation writes 0 or 1, so -1 shows up any row in which it was expected to write and did
        // not.
        previewStarted = -1;
        EXPECT_EQ(MakeControl() != nullptr, c.made);
        if (c.made) {
            EXPECT_EQ(previewStarted, c.started);
        }
        EXPECT_EQ(boxes, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // Runs after failed creations too; in both cases no preview may be left running.
        Destroy();
        EXPECT_EQ(outside.running, 0);
    }
}

TEST_F(ControlTest, ThePreviewWalkTakesTheFirstMatchingDeviceThatRunsAndKeepsItsDescription)
{
    InstallCamera("Other camera");
    InstallCamera("Orvanta WebCam Halo");
    InstallCamera("Orvanta WebCam Halo #2");
    SetDword("DriverStatus", 3);
    // The first camera does not match and the second matches but cannot run, so the walk has to go
    // on to the third.
    outside.failingDevices = {"Orvanta WebCam Halo"};
    ASSERT_NE(MakeControl(), nullptr);
    EXPECT_EQ(outside.built, std::vector<std::string>{"Orvanta WebCam Halo #2"});
    EXPECT_STREQ(control->deviceName, "Orvanta WebCam Halo #2");
    // Registry writes go to the camera found, by the profile's hardware key.
    outside.Event(1, 3);
    ASSERT_FALSE(outside.writes.empty());
    EXPECT_EQ(outside.writes[0].description, "Orvanta WebCam Halo #2");
    EXPECT_EQ(outside.writes[0].hardwareKey, "VID_F1C7&PID_401A");
}

TEST_F(ControlTest, CreationFailsWithoutADataSourceOrUserInterfaceAndLeavesNothing)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 3);
    // Three creations fail at different depths: at the user interface, at the data source name,
    // and at the very first allocation. The count taken here must be the same after all of them.
    const size_t blocks = win32::GlobalLedger::LiveCount();
    outside.uiFails = true;
    EXPECT_EQ(MakeControl(), nullptr);
    outside.uiFails = false;
    std::filesystem::remove(HostPath("C:\\TWAIN_32\\RVCAM\\RVCAM.DS"));
    EXPECT_EQ(MakeControl(), nullptr);
    // The first allocation is the control's own block, so this attempt ends before there is
    // anything to tear down.
    win32::GlobalLedger::FailNthAllocation(1);
    EXPECT_EQ(MakeControl(), nullptr);
    EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks);
    EXPECT_TRUE(win32::Modules::Loaded().empty() || win32::Modules::Loaded().count("rvcamui.dll") == 0);
}

TEST_F(ControlTest, TheStatusPopupSitsBesideTheVideoViewInScreenCoordinates)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 3);
    // The fake window's client area starts at (300, 200) on the screen; the
    // video view lies at (10, 20) in it.
    const HWND window = reinterpret_cast<HWND>(0x8888);
    win32::SetClientOrigin(window, [] { return POINT{300, 200}; });
    ASSERT_NE(MakeControl(), nullptr);
    // The 14 to the left and 107 down are the popup's offsets from the view's corner, giving (296,
    // 327).
    EXPECT_EQ(control->popup->x, 300 + 10 - 14);
    EXPECT_EQ(control->popup->y, 200 + 20 + 107);
    Destroy();
    win32::SetClientOrigin(window, {});
    // A window the screen does not know leaves the point as it was.
    POINT point{5, 6};
    EXPECT_FALSE(win32::ClientToScreen(window, &point));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
    EXPECT_FALSE(win32::ClientToScreen(window, nullptr));
}

TEST_F(ControlTest, ButtonsShowTheirTooltipsAndCallTheHost)
{
    InstallCamera("Orvanta WebCam Halo");
    SetDword("DriverStatus", 5);
    ASSERT_NE(MakeControl(), nullptr);
    // The host callback is a plain function pointer, so its lambda can capture nothing and needs a
    // static list. That list outlives the test and is cleared for a repeated run.
    static std::vector<int> codes;
    codes.clear();
    control->hostCallback = [](int code) {
        codes.push_back(code);
        return 1;
    };
    outside.Event(3, 1);
    outside.Event(3, 2);
    outside.Event(3, 3);
    outside.Event(4, 3);
    outside.Event(2, 3);
    outside.Event(5, 3);
    // An event that differs in its first field and a null event must add nothing to the lists
    // compared below.
    UiEvent other{2, 5, 3, 0, 0};
    outside.handler(&other, control);
    outside.handler(nullptr, control);
    EXPECT_EQ(codes, (std::vector<int>{1001, 1002, 1000}));
    EXPECT_EQ(outside.tooltips, (std::vector<std::string>{"Transfer selected image to application", ""}));
    EXPECT_EQ(outside.settingsOpened, std::vector<std::string>{"Orvanta WebCam Halo|VID_F1C7&PID_401A|kn680vex.LOC"});
    EXPECT_EQ(outside.graphCalls, std::vector<std::string>{"stop"});
    // Settings only while the camera streams.
    SetDword("DriverStatus", 3);
    // The same event opened the settings at status 5; at status 3 the count has to stay at 1.
    outside.Event(2, 3);
    EXPECT_EQ(outside.settingsOpened.size(), 1u);
}

} // namespace
} // namespace twain
