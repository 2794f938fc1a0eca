/*
 * Checks that the desk's clock can be replaced and restored, and that ClockTimer follows whichever
 * time base is in force. Most timer tests install a FixedClock and move it with Advance, which
 * runs the due callbacks before it returns, so they need neither an event loop nor waiting. The
 * last test runs a real Qt event loop to cover the switch from real time to fixed time and back.
 */
#include "platform/core/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Clock, FixedClockSetsAndRestores)
{
    const QDateTime first(QDate(2026, 1, 5), QTime(14, 5));
    const QDateTime second(QDate(2026, 1, 6), QTime(8, 0));
    {
        core::testing::FixedClock fixed(first);
        EXPECT_EQ(core::Now(), first);
        EXPECT_EQ(core::Today(), QDate(2026, 1, 5));
        {
            core::testing::FixedClock inner(second);
            EXPECT_EQ(core::Now(), second);
        }
        EXPECT_EQ(core::Now(), first);
        fixed.SetNow(second);
        EXPECT_EQ(core::Today(), QDate(2026, 1, 6));
    }
    // Two separate clock reads are compared, so a few seconds of difference are allowed.
    EXPECT_LE(std::abs(core::Now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Clock, SetClockReplacesUntilCleared)
{
    int calls = 0;
    core::SetClock([&calls] {
        ++calls;
        return QDateTime(QDate(2030, 6, 1), QTime(0, 0));
    });
    EXPECT_EQ(core::Today(), QDate(2030, 6, 1));
    EXPECT_EQ(calls, 1);
    // The installed clock refers to the local calls, so it must be removed before this test
    // returns.
    core::SetClock({});
    EXPECT_LE(std::abs(core::Now().secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace

namespace {

using namespace std::chrono_literals;

const QDateTime StartTime(QDate(2026, 3, 2), QTime(8, 0));

TEST(ClockTimer, AdvancingAFixedClockRunsEachCallAtItsMomentInOrder)
{
    core::testing::FixedClock clock(StartTime);
    QStringList calls;
    core::ClockTimer second([&] { calls << "1s at " + core::Now().time().toString("HH:mm:ss"); });
    core::ClockTimer slow([&] { calls << "20s at " + core::Now().time().toString("HH:mm:ss"); });
    second.Start(1000ms);
    slow.Start(20000ms);
    clock.Advance(999ms);
    EXPECT_TRUE(calls.isEmpty());
    clock.Advance(1ms);
    EXPECT_EQ(calls, QStringList{"1s at 08:00:01"});
    calls.clear();
    second.Start(10000ms); // starts again from now: due at 08:00:11
    // Now is 08:00:01, so this runs to 08:00:21. The restarted timer falls due at 11 and 21
    // seconds past, the slow one once at 20, counted from its start at 08:00:00.
    clock.Advance(20000ms);
    EXPECT_EQ(calls, QStringList({"1s at 08:00:11", "20s at 08:00:20", "1s at 08:00:21"}));
    EXPECT_EQ(core::Now(), StartTime.addSecs(21));
}

TEST(ClockTimer, StoppedTimersAndTimersStoppedByTheirOwnCallRunNoMore)
{
    core::testing::FixedClock clock(StartTime);
    int runs = 0;
    core::ClockTimer once([&] { ++runs; });
    core::ClockTimer stopsItself([&] {
        ++runs;
        once.Stop();
    });
    stopsItself.Start(1000ms);
    once.Start(1000ms); // ties run in start order: stopsItself first
    clock.Advance(5000ms);
    // At each of the five seconds stopsItself adds one run. Its first call stops once before that
    // timer's tied call, so once adds none.
    EXPECT_EQ(runs, 5);
    EXPECT_FALSE(once.IsActive());
    stopsItself.Start(0ms);
    EXPECT_FALSE(stopsItself.IsActive());
    clock.Advance(5000ms);
    EXPECT_EQ(runs, 5);
}

TEST(ClockTimer, TimerDestroyedByItsCallIsNotCalledAgain)
{
    core::testing::FixedClock clock(StartTime);
    int runs = 0;
    std::unique_ptr<core::ClockTimer> timer;
    timer = std::make_unique<core::ClockTimer>([&] {
        ++runs;
        // Destroys the timer while its callback runs. AdvanceTime calls a copy of the function and
        // looks up the next due timer afresh, so the remaining 2000 ms find nothing to run.
        timer.reset();
    });
    timer->Start(1000ms);
    clock.Advance(3000ms);
    EXPECT_EQ(runs, 1);
}

TEST(ClockTimer, RunsOnRealTimeWithoutAFixedClockAndWaitsForOneOnceInstalled)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QEventLoop loop;
    int runs = 0;
    core::ClockTimer timer([&] {
        ++runs;
        loop.quit();
    });
    timer.Start(10ms);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a safety net, not a measure
    loop.exec();
    EXPECT_EQ(runs, 1);
    {
        core::testing::FixedClock clock(StartTime);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(runs, 1); // real time passed, the fixed clock did not
        // Installing the clock made the timer due one full interval later on test time, so 10 ms
        // gives exactly one call.
        clock.Advance(10ms);
        EXPECT_EQ(runs, 2);
    }
    loop.exec(); // back on real time
    EXPECT_EQ(runs, 3);
}

} // namespace
