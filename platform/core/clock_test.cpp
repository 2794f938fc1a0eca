#include "core/clock.h"

#include <gtest/gtest.h>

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
        fixed.set(second);
        EXPECT_EQ(core::Today(), QDate(2026, 1, 6));
    }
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
    core::SetClock({});
    EXPECT_LE(std::abs(core::Now().secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace
