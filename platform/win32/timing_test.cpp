#include "platform/win32/timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/win32/last_error.h"
#include "platform/win32/version.h"

namespace win32 {
namespace {

class TimingTest : public kernel::testing::KernelTest {
protected:
    ~TimingTest() override { SetSleepMode(SleepMode::WaitForClock); }
};

TEST_F(TimingTest, TickCountFollowsTheMachineClock)
{
    const DWORD start = GetTickCount();
    machine().clock().Advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(GetTickCount() - start, 5000u);
}

TEST_F(TimingTest, SleepAdvancingTheClockPassesExactlyItsTime)
{
    SetSleepMode(SleepMode::AdvanceClock);
    const DWORD start = GetTickCount();
    // The sleep under test: it passes on the virtual clock.
    Sleep(2000);
    EXPECT_EQ(GetTickCount() - start, 2000u);
}

TEST_F(TimingTest, SleepWaitingForTheClockEndsWhenTimeHasPassed)
{
    std::atomic<bool> woke{false};
    DWORD slept = 0;
    std::thread sleeper([&] {
        const DWORD start = GetTickCount();
        // The sleep under test: it waits for the virtual clock.
        Sleep(250);
        slept = GetTickCount() - start;
        woke = true;
    });
    // The clock moves only when the test moves it, in steps, until the
    // sleeper has woken: it must have slept its whole time on the clock.
    while (!woke) {
        machine().clock().Advance(std::chrono::milliseconds(10));
        std::this_thread::yield();
    }
    sleeper.join();
    EXPECT_GE(slept, 250u);
}

TEST(VersionTest, VersionWordAndRecordForBothFamilies)
{
    const struct {
        OsVersion version;
        DWORD word;
        DWORD build;
    } cases[] = {
        {OsVersion::Nt(5, 1, 2600), 0x0A280105, 2600},
        {OsVersion::Nt(6, 1, 7601), 0x1DB10106, 7601},
        {OsVersion::Windows9x(4, 10, 1998), 0x87CE0A04, 0x040A07CE},
        {OsVersion::Windows9x(4, 90, 3000), 0x8BB85A04, 0x045A0BB8},
    };
    for (const auto &c : cases) {
        SetOsVersion(c.version);
        EXPECT_EQ(GetVersion(), c.word);
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof(info);
        ASSERT_EQ(GetVersionExA(&info), TRUE);
        EXPECT_EQ(info.dwPlatformId, c.version.platform);
        EXPECT_EQ(info.dwMajorVersion, c.version.major);
        EXPECT_EQ(info.dwMinorVersion, c.version.minor);
        EXPECT_EQ(info.dwBuildNumber, c.build);
    }
    SetOsVersion({});
    OSVERSIONINFOA small{};
    small.dwOSVersionInfoSize = 20;
    EXPECT_EQ(GetVersionExA(&small), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

} // namespace
} // namespace win32
