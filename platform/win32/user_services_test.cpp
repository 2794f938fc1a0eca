/*
 * Tests the timers, the program launcher, drive paths and the folder chooser on the test machine's
 * clock and disk. Timers come due only when a test advances the clock, and their procedures report
 * through one shared list. The chooser's user is a scripted handler, and the launcher is tried
 * with recording on and then off.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/launcher.h"
#include "platform/win32/testing/disk.h"
#include "platform/win32/user_dialogs.h"
#include "platform/win32/user_paths.h"
#include "platform/win32/window_timers.h"

namespace win32 {
namespace {

class UserServicesTest : public testing::UserModeTest {
protected:
    ~UserServicesTest() override
    {
        // The handler is process-wide and would otherwise stay set for the next test.
        SetFolderChooserHandler({});
        LaunchLedger::SetRecording(false);
    }
};

// Shared by plain functions, as a timer procedure is a bare function pointer and can't capture a
// test's locals.
std::vector<UINT_PTR> fired;

void Record(HWND, UINT message, UINT_PTR id, DWORD)
{
    EXPECT_EQ(message, WM_TIMER);
    fired.push_back(id);
}

void OneShot(HWND window, UINT message, UINT_PTR id, DWORD tick)
{
    // Killed from within its own call, which works because procedures run without the timers' lock
    // held.
    KillTimer(window, id);
    Record(window, message, id, tick);
}

TEST_F(UserServicesTest, TimersFireWhenDueOnTheTickCountAndStopWhenKilled)
{
    fired.clear();
    HWND window = reinterpret_cast<HWND>(0x10);
    SetTimer(window, 1, 1000, OneShot);
    SetTimer(window, 2, 300, Record);
    EXPECT_EQ(NextTimerDue(), 300);
    machine().clock().Advance(std::chrono::milliseconds(999));
    // At 999 ms only timer 2 is due, and it fires once although three periods have passed; its
    // next one counts from 999, so at 1000 only timer 1 fires.
    EXPECT_EQ(DispatchDueTimers(), 1);
    machine().clock().Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(DispatchDueTimers(), 1);
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{2, 1}));
    // Setting a running timer again starts its period anew.
    machine().clock().Advance(std::chrono::milliseconds(200));
    SetTimer(window, 2, 300, Record);
    machine().clock().Advance(std::chrono::milliseconds(200));
    // Without the restart, timer 2 would have 401 ms behind it here and fire; with it, only 200 of
    // its 300 have passed.
    EXPECT_EQ(DispatchDueTimers(), 0);
    EXPECT_TRUE(KillTimer(window, 2));
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_EQ(NextTimerDue(), -1);
}

TEST_F(UserServicesTest, LaunchesHandArgumentsOverAsTheyAreAndEndOnlyTheirOwnProcesses)
{
    LaunchLedger::SetRecording(true);
    // The space and the semicolon would split this argument if a shell read it; it must arrive as
    // one.
    const DWORD id = LaunchProgram("/usr/bin/viewer", {"C:\\a b;rm -rf x.AVI"});
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(EndLaunchedProgram(id + 1));
    EXPECT_TRUE(EndLaunchedProgram(id));
    const auto launches = LaunchLedger::Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].arguments, std::vector<std::string>{"C:\\a b;rm -rf x.AVI"});
    EXPECT_TRUE(launches[0].ended);

    LaunchLedger::SetRecording(false);
    const DWORD real = LaunchProgram("/bin/sleep", {"30"});
    ASSERT_NE(real, 0u);
    EXPECT_TRUE(EndLaunchedProgram(real));
    EXPECT_FALSE(EndLaunchedProgram(real));
    EXPECT_EQ(LaunchProgram("/no/such/program", {}), 0u);
}

TEST_F(UserServicesTest, HostFilesReadAsDrivePathsAndOthersHaveNone)
{
    testing::Disk::Write(disk_.drive / "TWAIN_32" / "cam.ds", "x");
    EXPECT_EQ(UserPath(disk_.drive / "TWAIN_32" / "cam.ds"), "C:\\TWAIN_32\\cam.ds");
    EXPECT_EQ(UserPath(disk_.top / "elsewhere"), std::nullopt);
}

TEST_F(UserServicesTest, TheFolderChooserAsksAgainAfterAChoiceThatIsNoFolder)
{
    testing::Disk::Write(disk_.drive / "Pics" / "x.jpg", "x");
    std::vector<std::string> answers = {"C:\\Missing", "C:\\Pics\\x.jpg", "C:\\Pics"};
    size_t asked = 0;
    SetFolderChooserHandler([&](const std::string &title, const std::string &initial) {
        EXPECT_EQ(title, "Pick");
        EXPECT_EQ(initial, "c:\\");
        return std::optional<std::string>(answers[asked++]);
    });
    const int beeps = BeepCount();
    char path[MAX_PATH] = {};
    EXPECT_TRUE(ChooseFolder(nullptr, "Pick", "c:\\", path));
    EXPECT_STREQ(path, "C:\\Pics");
    // One beep for the missing folder and one for the file; the third answer is accepted.
    EXPECT_EQ(BeepCount() - beeps, 2);

    SetFolderChooserHandler([](const std::string &, const std::string &) { return std::optional<std::string>(); });
    EXPECT_FALSE(ChooseFolder(nullptr, "Pick", "c:\\", path));
}

} // namespace
} // namespace win32
