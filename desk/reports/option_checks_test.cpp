/*
 * Exercises the option checks, the value list entries and the time bands of the summary without
 * opening a window. The refusal rules run as one table of named cases through CheckChoicesTest,
 * each comparing the whole result of CheckChoices, message and focus together. The other tests
 * fill small in-memory recordsets row by row and compare what ValueListEntries and CountBands make
 * of them.
 */
#include "desk/reports/backup.h"
#include "desk/reports/option_checks.h"
#include "desk/reports/summary.h"

#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

#include <gtest/gtest.h>

namespace desk::reports {
namespace {

const QDate Day(2026, 3, 10);

struct CheckCase {
    const char *name;
    Checks checks;
    Choices choices;
    std::optional<Refusal> refusal;
};

// Choices with a value range and both days equal, so the day check of Registration passes and only
// the key and the values decide the result.
Choices Range(const QString &key, const QString &from, const QString &to)
{
    return {key, false, true, Day, Day, from, to};
}
// Choices with both values left empty. An accepted case with isRange set, such as
// DateKeyEqualDays, therefore also shows that the values were not checked: CheckValues would have
// refused the empty valueFrom.
Choices Dates(const QString &key, bool dateKey, bool isRange, const QDate &from, const QDate &to)
{
    return {key, dateKey, isRange, from, to, {}, {}};
}

const Refusal SelectOption{"Please Select your option!", Focus::KeyCombo};
const Refusal SelectValueFrom{"Please Select Value!", Focus::ValueFrom};
const Refusal SelectValueTo{"Please Select Value!", Focus::ValueTo};
// Same message as InvalidDays but another focus. Refusal compares both members, so a case fails
// when the right text comes with the wrong control.
const Refusal InvalidRange{"Invalid Range!", Focus::ValueTo};
const Refusal InvalidDays{"Invalid Range!", Focus::DateTo};

class CheckChoicesTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckChoicesTest, RefusesAsTheWindowsDo)
{
    EXPECT_EQ(CheckChoices(GetParam().checks, GetParam().choices), GetParam().refusal);
}

// Value cases turn on text order: "9" to "10" is refused because the character 9 sorts after 1,
// and "apple" to "Banana" because a lower-case a has a higher code unit than B. The closing lambda
// makes each case's name part of its test name, so the names must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckChoicesTest,
    ::testing::Values(
        CheckCase{"NoKey", Checks::Key, {}, SelectOption},
        CheckCase{"KeyAndAll", Checks::Key, {"Badge Number", false, false, Day, Day, {}, {}}, std::nullopt},
        CheckCase{"AllIgnoresTheLists", Checks::Key, {"Badge Number", false, false, Day, Day, "b", "a"}, std::nullopt},
        CheckCase{"RangeWithoutFrom", Checks::Key, Range("Name", "", "b"), SelectValueFrom},
        CheckCase{"RangeWithoutTo", Checks::Key, Range("Name", "a", ""), SelectValueTo},
        CheckCase{"EqualValues", Checks::Key, Range("Name", "Tan", "Tan"), std::nullopt},
        CheckCase{"LowerCaseAfterUpper", Checks::Key, Range("Name", "apple", "Banana"), InvalidRange},
        CheckCase{"ReversedCaseBlind", Checks::Key, Range("Name", "B", "a"), InvalidRange},
        CheckCase{"UpperThenLowerOfTheSameWord", Checks::Key, Range("Name", "ABC", "abc"), std::nullopt},
        CheckCase{"LowerThenUpperOfTheSameWord", Checks::Key, Range("Name", "abc", "ABC"), InvalidRange},
        CheckCase{"NumbersAsText", Checks::Key, Range("Badge Number", "9", "10"), InvalidRange},
        CheckCase{"ApostropheBounds", Checks::Key, Range("Company", "O'Brien", "O'Neil"), std::nullopt},
        CheckCase{"DateKeyReversedDays", Checks::KeyOrDate, Dates("Date", true, true, Day, Day.addDays(-1)),
                  InvalidDays},
        CheckCase{"DateKeyEqualDays", Checks::KeyOrDate, Dates("Date", true, true, Day, Day), std::nullopt},
        CheckCase{"DateKeyReversedUnderAll", Checks::KeyOrDate, Dates("Date", true, false, Day, Day.addDays(-1)),
                  std::nullopt},
        CheckCase{"RegistrationDaysFirst", Checks::Registration, Dates("", false, true, Day, Day.addDays(-1)),
                  Refusal{"Invalid Date Range!", Focus::DateTo}},
        CheckCase{"RegistrationAllNeedsNoKey", Checks::Registration, Dates("", false, false, Day, Day), std::nullopt},
        CheckCase{"RegistrationRangeNeedsAKey", Checks::Registration, Dates("", false, true, Day, Day),
                  Refusal{"Please select your Option!", Focus::KeyCombo}},
        CheckCase{"RegistrationReversedValues", Checks::Registration, Range("Name", "b", "a"), InvalidRange},
        CheckCase{"SummaryReversedDays", Checks::DatesOnly, Dates("", false, false, Day, Day.addDays(-1)), InvalidDays},
        CheckCase{"SummaryOneDay", Checks::DatesOnly, Dates("", false, false, Day, Day), std::nullopt}),
    [](const ::testing::TestParamInfo<CheckCase> &c) { return std::string(c.param.name); });

TEST(ValueListEntries, LeaveOutNullAndBlankValuesAndTrimTheRest)
{
    db::Recordset rs;
    rs.AppendField("v", db::FieldType::Text);
    rs.Open();
    // Null, blanks only and "" must all drop out, while the two remaining values keep their row
    // order.
    for (const core::Value &v :
         {core::Value("  Acme "), core::Value(), core::Value("   "), core::Value("Zed"), core::Value("")}) {
        rs.AddNew();
        rs.SetField(0, v);
        rs.Update();
    }
    EXPECT_EQ(ValueListEntries(rs), QStringList({"Acme", "Zed"}));
}

TEST(SummaryBands, EachTimeFallsInTheBandWhoseLimitsItLiesWithin)
{
    // Pairs on either side of each limit: 4:00 is still band 0 and 4:01 is band 1. Seconds do not
    // move a time on, so 4:00:59 stays in band 0. Midnight itself counts with the late evening in
    // band 5, and band 0 starts at 0:01.
    const struct {
        QTime time;
        int band;
    } cases[] = {{{0, 0}, 5},   {{4, 0}, 0},  {{4, 1}, 1},   {{8, 0}, 1},     {{8, 1}, 2},
                 {{11, 59}, 2}, {{12, 0}, 2}, {{12, 1}, 3},  {{16, 0}, 3},    {{16, 1}, 4},
                 {{20, 0}, 4},  {{20, 1}, 5}, {{23, 59}, 5}, {{4, 0, 59}, 0}, {{0, 1}, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(BandOf(c.time), c.band) << c.time.toString().toStdString();
}

TEST(SummaryBands, TotalsAddUpAndAVisitWithoutATimeIsAnError)
{
    db::Recordset rs;
    rs.AppendField("TimeOut", db::FieldType::Time);
    rs.Open();
    for (const QTime &t : {QTime(9, 0), QTime(9, 30), QTime(23, 0)}) {
        rs.AddNew();
        rs.SetField(0, t);
        rs.Update();
    }
    SummaryCounts counts;
    // The field was appended as "TimeOut", so this call also needs the name lookup to ignore case.
    // 9:00 and 9:30 land in band 2 and 23:00 in band 5; with the 4 open visits set below, the
    // total is 3 + 4 = 7.
    CountBands(rs, "timeout", counts.done);
    counts.open[0] = 4;
    EXPECT_EQ(counts.done, (std::array<int, BandCount>{0, 0, 2, 0, 0, 1}));
    EXPECT_EQ(counts.DoneTotal(), 3);
    EXPECT_EQ(counts.Total(), 7);

    // Added only after the counts are compared, since a row with a Null time makes CountBands
    // throw.
    rs.AddNew();
    rs.SetField(0, core::Value());
    rs.Update();
    EXPECT_THROW(CountBands(rs, "TimeOut", counts.done), core::RuntimeError);
}

} // namespace
} // namespace desk::reports
