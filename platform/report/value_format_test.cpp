/*
 * Checks the printed text of values and page captions against literal results. The value cases are
 * rows of one table, each run as a test of its own through FormatValue; the error for an unknown
 * format and the page codes have tests apart, since they need a caught exception and a page
 * context. Dates and times are fixed, so no result depends on the clock.
 */
#include "platform/report/value_format.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

namespace report {
namespace {

struct FormatCase {
    const char *name;
    core::Value value;
    const char *format;
    const char *expected;
};

// GoogleTest finds this by argument lookup and names the row in its messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class FormatValueTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueTest, PrintsTheValueInItsFormat)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(FormatValue(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.expected));
}

// Besides matching pairs of value and format, the rows cover the fallbacks: "soon" under a date
// format and "n/a" under a number format come back unchanged. The lambda makes each row's name
// part of the test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatValueTest,
    ::testing::Values(FormatCase{"NullPrintsEmpty", core::Value(), "dd/MM/yyyy", ""},
                      FormatCase{"NullWithoutFormat", core::Value(), "", ""},
                      FormatCase{"TextAsStored", core::Value("  A-1 "), "", "  A-1 "},
                      FormatCase{"DateDefaultIsShortDate", core::Value(QDate(2026, 1, 5)), "", "05/01/2026"},
                      FormatCase{"TimeDefaultIsLongTime", core::Value(QTime(14, 5, 9)), "", "2:05:09 PM"},
                      FormatCase{"BoolDefault", core::Value(true), "", "True"},
                      FormatCase{"DaySlashMonth", core::Value(QDate(2026, 12, 17)), "dd/MM/yyyy", "17/12/2026"},
                      FormatCase{"IsoTextAsDate", core::Value("2026-03-04"), "dd/MM/yyyy", "04/03/2026"},
                      FormatCase{"DayMonthName", core::Value(QDate(2026, 2, 3)), "dd mmm yyyy", "03 Feb 2026"},
                      FormatCase{"ShortTimeAfternoon", core::Value(QTime(14, 30)), "h:nn AM/PM", "2:30 PM"},
                      FormatCase{"ShortTimeMidnight", core::Value(QTime(0, 5)), "h:nn AM/PM", "12:05 AM"},
                      FormatCase{"IsoTextAsTime", core::Value("09:07:00"), "h:nn AM/PM", "9:07 AM"},
                      FormatCase{"TwoDigitHourAmPm", core::Value(QTime(9, 7)), "HH:MM AMPM", "09:07 AM"},
                      FormatCase{"TextThatIsNoDate", core::Value("soon"), "dd/MM/yyyy", "soon"},
                      FormatCase{"Thousands", core::Value(1234.5), "#,##0.00", "1,234.50"},
                      FormatCase{"WholeRounds", core::Value(2.6), "0", "3"},
                      FormatCase{"NoLeadingZero", core::Value(0.5), "#.00", ".50"},
                      FormatCase{"NumericText", core::Value("42"), "0.0", "42.0"},
                      FormatCase{"NonNumericText", core::Value("n/a"), "0.00", "n/a"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(FormatValue, UnknownFormatRaises)
{
    try {
        // The value must not be null, since FormatValue returns for null before it reads the
        // format. The letters in "yyyy-qq" keep it from passing as a number format.
        FormatValue(core::Value(1), QStringLiteral("yyyy-qq"));
        // Reached only when nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::InvalidProcedureCall);
    }
}

TEST(PageCodes, ExpandEveryCodeAndLeaveOtherText)
{
    // Page 2 of 7 at 16:04:03 gives every code a different text, so a mix-up of two codes shows.
    const PageContext context{QDateTime(QDate(2026, 12, 18), QTime(16, 4, 3)), 2, 7};
    const struct {
        const char *caption;
        const char *expected;
    } cases[] = {
        {"%d", "18/12/2026"},
        {"%D", "18 December 2026"},
        {"%t", "4:04 PM"},
        {"%T", "4:04:03 PM"},
        {"Page %p of %P", "Page 2 of 7"},
        {"100%%", "100%"},
        {"%x and a trailing %", "%x and a trailing %"},
        {"no codes", "no codes"},
    };
    // EXPECT lets the remaining captions run after a mismatch, and the streamed caption tells
    // which one failed.
    for (const auto &c : cases)
        EXPECT_EQ(ExpandPageCodes(QString::fromLatin1(c.caption), context), QString::fromLatin1(c.expected))
            << c.caption;
}

} // namespace
} // namespace report
