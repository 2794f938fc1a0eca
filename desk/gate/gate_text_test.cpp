/*
 * Pins down which texts the gate accepts as quantities, days and times, and that shown days and
 * times read back to the same value.
 */
#include "desk/gate/gate_text.h"

#include "platform/core/testing/error_of.h"

#include <gtest/gtest.h>

namespace desk::gate {
namespace {

struct QuantityCase {
    const char *text;
    std::optional<int> quantity;
};

TEST(GateText, QuantitiesAreOneToThreeDigitsAndNothingElse)
{
    // "1000" fails on length alone, while " 5" shows that blanks are not trimmed. The last entry
    // is the Arabic-Indic digit one, a digit in Unicode but not between '0' and '9'.
    const QuantityCase cases[] = {{"1", 1},
                                  {"007", 7},
                                  {"999", 999},
                                  {"000", 0},
                                  {"", std::nullopt},
                                  {"1000", std::nullopt},
                                  {" 5", std::nullopt},
                                  {"-1", std::nullopt},
                                  {"1e2", std::nullopt},
                                  {"\u0661", std::nullopt}};
    for (const QuantityCase &c : cases)
        EXPECT_EQ(ParseQuantity(QString::fromUtf8(c.text)), c.quantity) << c.text;
    EXPECT_EQ(QuantityOfShown("042"), 42);
    EXPECT_EQ(core::testing::ErrorOf([] { QuantityOfShown("4 2"); }), core::errors::TypeMismatch);
}

TEST(GateText, DaysAndTimesShowInEnglishOnTheTwelveHourClockAndReadBack)
{
    EXPECT_EQ(ShownDay(QDate(2024, 3, 5)), "05 Mar 2024");
    EXPECT_EQ(ShownTime(QTime(14, 35)), "02:35 PM");
    // Midnight is hour 12 on this clock, so 0:05 must not show as 00:05.
    EXPECT_EQ(ShownTime(QTime(0, 5)), "12:05 AM");
    EXPECT_EQ(ShownDay(core::Value()), "");
    EXPECT_EQ(ShownTime(core::Value()), "");
    EXPECT_EQ(DayOfShown("05 Mar 2024"), QDate(2024, 3, 5));
    EXPECT_EQ(TimeOfShown("02:35 PM"), QTime(14, 35));
    EXPECT_EQ(TimeOfShown("12:05 AM"), QTime(0, 5));
    // "31 Feb 2024" has the right form but names no real day; "05 Mrz 2024" has a month name that
    // is not English.
    for (const char *bad : {"", "2024-03-05", "31 Feb 2024", "05 Mrz 2024"})
        EXPECT_EQ(core::testing::ErrorOf([&] { DayOfShown(bad); }), core::errors::TypeMismatch) << bad;
    // "13:00 PM" has an hour beyond 12, and "02:35" lacks its AM or PM.
    for (const char *bad : {"", "14:35", "13:00 PM", "02:35"})
        EXPECT_EQ(core::testing::ErrorOf([&] { TimeOfShown(bad); }), core::errors::TypeMismatch) << bad;
}

} // namespace
} // namespace desk::gate
