/*
 * Pins the exact text of each date and time form and reads it back through the parsers. Times run
 * through one table that feeds three formatters and a parser; dates are checked under a German
 * default locale, then month by month. A second table holds texts that both parsers must refuse.
 */
#include "platform/core/datetime_format.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One time with its expected text in each form; hourMinute is also the input for parsing back.
struct TimeCase {
    QTime time;
    const char *hourMinute;
    const char *shortTime;
    const char *longTime;
};

class TimeFormatTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeFormatTest, TwelveHourForms)
{
    const TimeCase &c = GetParam();
    EXPECT_EQ(core::FormatHourMinuteAmPm(c.time), QLatin1String(c.hourMinute));
    EXPECT_EQ(core::FormatShortTime(c.time), QLatin1String(c.shortTime));
    EXPECT_EQ(core::FormatLongTime(c.time), QLatin1String(c.longTime));
    // The stored form has no seconds, so 11:59:59 comes back as 11:59:00 and the expected value is
    // built from hour and minute alone.
    EXPECT_EQ(core::ParseHourMinuteAmPm(QLatin1String(c.hourMinute)), QTime(c.time.hour(), c.time.minute()));
}

// The rows sit on the edges of the 12-hour clock: both twelves, the last minute before each, and
// hours with one digit.
INSTANTIATE_TEST_SUITE_P(DateTimeFormat, TimeFormatTest,
                         ::testing::Values(TimeCase{QTime(0, 0), "12:00 AM", "12:00 AM", "12:00:00 AM"},
                                           TimeCase{QTime(0, 5, 1), "12:05 AM", "12:05 AM", "12:05:01 AM"},
                                           TimeCase{QTime(9, 7, 0), "09:07 AM", "9:07 AM", "9:07:00 AM"},
                                           TimeCase{QTime(11, 59, 59), "11:59 AM", "11:59 AM", "11:59:59 AM"},
                                           TimeCase{QTime(12, 0), "12:00 PM", "12:00 PM", "12:00:00 PM"},
                                           TimeCase{QTime(14, 5, 9), "02:05 PM", "2:05 PM", "2:05:09 PM"},
                                           TimeCase{QTime(23, 59, 30), "11:59 PM", "11:59 PM", "11:59:30 PM"}));

TEST(DateFormat, FixedEnglishFormsWhateverTheLocale)
{
    // The default locale belongs to the whole process, so it is put back at the end. The checks
    // between are EXPECT, which carry on after a failure, so the restoring line is still reached.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(core::FormatDayMonthYear(QDate(2026, 1, 5)), "05 Jan 2026");
    EXPECT_EQ(core::FormatDayMonthYear(QDate(2026, 3, 31)), "31 Mar 2026");
    EXPECT_EQ(core::FormatDayMonthYear(QDate(2025, 12, 25)), "25 Dec 2025");
    EXPECT_EQ(core::FormatDaySlashMonthYear(QDate(2026, 1, 5)), "05/01/2026");
    EXPECT_EQ(core::FormatDaySlashMonthYear(QDate(2026, 11, 30)), "30/11/2026");
    QLocale::setDefault(saved);
}

TEST(DateFormat, InvalidValuesFormatEmpty)
{
    EXPECT_EQ(core::FormatDayMonthYear(QDate()), "");
    EXPECT_EQ(core::FormatDaySlashMonthYear(QDate()), "");
    EXPECT_EQ(core::FormatHourMinuteAmPm(QTime()), "");
    EXPECT_EQ(core::FormatShortTime(QTime()), "");
    EXPECT_EQ(core::FormatLongTime(QTime()), "");
}

TEST(DateFormat, EveryMonthRoundTrips)
{
    for (int month = 1; month <= 12; ++month) {
        // Day 28 exists in every month, February included.
        const QDate d(2026, month, 28);
        EXPECT_EQ(core::ParseDayMonthYear(core::FormatDayMonthYear(d)), d) << month;
    }
}

TEST(DateFormat, ParsingIsLenientOnCaseAndPadding)
{
    EXPECT_EQ(core::ParseDayMonthYear(QStringLiteral("05 jan 2026")), QDate(2026, 1, 5));
    EXPECT_EQ(core::ParseDayMonthYear(QStringLiteral(" 5 JAN 2026 ")), QDate(2026, 1, 5));
    EXPECT_EQ(core::ParseDayMonthYear(QStringLiteral("29 Feb 2024")), QDate(2024, 2, 29));
    EXPECT_EQ(core::ParseHourMinuteAmPm(QStringLiteral("2:05 pm")), QTime(14, 5));
    EXPECT_EQ(core::ParseHourMinuteAmPm(QStringLiteral("02:05PM")), QTime(14, 5));
}

class BadDateText : public ::testing::TestWithParam<const char *> {};

// Each text goes to both parsers, so a row must be neither a valid date nor a valid time.
TEST_P(BadDateText, GivesInvalidDateAndTime)
{
    const QString s = QString::fromUtf8(GetParam());
    EXPECT_FALSE(core::ParseDayMonthYear(s).isValid());
    EXPECT_FALSE(core::ParseHourMinuteAmPm(s).isValid());
}

// The rows fail at different stages: "2:5 PM" at the pattern, "05 Foo 2026" at the month search,
// "13:00 PM" at the hour range, "29 Feb 2025" and "12:60 PM" only in QDate and QTime.
INSTANTIATE_TEST_SUITE_P(DateTimeFormat, BadDateText,
                         ::testing::Values("", "31 Feb 2026", "29 Feb 2025", "05 Foo 2026", "05 Jan 26", "2026-01-05",
                                           "05/01/2026", "13:00 PM", "00:10 AM", "12:60 PM", "2:05", "14:05", "2:5 PM",
                                           "02:05 XM"));

} // namespace
