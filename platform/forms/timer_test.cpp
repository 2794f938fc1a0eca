/*
 * Drives two timers on one window by advancing a fixed clock, and compares the log their Elapsed
 * handlers write. Each entry holds the timer's name and the clock's time in whole seconds.
 */
#include "platform/forms/timer.h"

#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"

#include <gtest/gtest.h>

namespace forms::testing {
namespace {

using namespace std::chrono_literals;

class TimerWindow : public Window {
public:
    TimerWindow() : Window("frmTimer")
    {
        tmrClock.SetInterval(1000);
        tmrRefresh.SetInterval(20000);
        tmrClock.Elapsed = [this] { events << "tmrClock " + core::Now().time().toString("HH:mm:ss"); };
        tmrRefresh.Elapsed = [this] { events << "tmrRefresh " + core::Now().time().toString("HH:mm:ss"); };
    }

    Timer tmrClock{*this, "tmrClock"};
    Timer tmrRefresh{*this, "tmrRefresh"};
    QStringList events;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { w.Load(); }
    // Declared before the window, so the clock is in place when the timers are built and outlives
    // them.
    core::testing::FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(8, 0))};
    TimerWindow w;
};

TEST_F(TimerTest, AdvancingTheClockFiresEachTimerAtItsInterval)
{
    clock.Advance(2500ms);
    EXPECT_EQ(w.events, QStringList({"tmrClock 08:00:01", "tmrClock 08:00:02"}));
    w.events.clear();
    clock.Advance(17500ms);
    // The clock goes from 2.5 s to 20 s, so the ticks at 3 to 20 s make 18; one due exactly at the
    // end counts.
    EXPECT_EQ(w.events.filter("tmrClock").size(), 18);
    EXPECT_EQ(w.events.filter("tmrRefresh"), QStringList{"tmrRefresh 08:00:20"});
}

TEST_F(TimerTest, DisablingStopsItAndEnablingOrANewIntervalStartsTheCountAfresh)
{
    clock.Advance(600ms);
    w.tmrClock.SetEnabled(false);
    clock.Advance(5000ms);
    EXPECT_TRUE(w.events.filter("tmrClock").isEmpty());
    w.tmrClock.SetEnabled(true); // at 08:00:05.6
    clock.Advance(1000ms);
    w.tmrClock.SetInterval(3000); // at 08:00:06.6
    clock.Advance(3000ms);
    w.tmrClock.SetInterval(0);
    clock.Advance(10000ms);
    // The 600 ms before disabling are lost: ticks come at 6.6 s and 9.6 s, logged without their
    // fractions. The run ends at 19.6 s, just before tmrRefresh would add an entry.
    EXPECT_EQ(w.events, QStringList({"tmrClock 08:00:06", "tmrClock 08:00:09"}));
    EXPECT_EQ(core::testing::ErrorOf([&] { w.tmrClock.SetInterval(-1); }), 380);
}

TEST_F(TimerTest, DoesNotFireWhileItsWindowIsNotLoaded)
{
    w.Unload();
    clock.Advance(30000ms);
    EXPECT_TRUE(w.events.isEmpty());
    w.Load();
    clock.Advance(1000ms);
    // The tick at 31 s shows that the count kept its rhythm through the unload.
    EXPECT_EQ(w.events, QStringList{"tmrClock 08:00:31"});
}

} // namespace
} // namespace forms::testing
