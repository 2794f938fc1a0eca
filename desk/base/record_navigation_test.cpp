/*
 * Runs Navigate over an in-memory recordset and compares what each step shows with an expected
 * string, one character per step. The parameter table covers steps inside the set, past either end
 * under both PastTheEnd choices, and in an empty set. A separate test covers a recordset that was
 * never opened.
 */
#include "desk/base/record_navigation.h"

#include "platform/db/recordset.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

// Steps from a fresh open (on the first row, not yet shown) and the row each
// step leaves on the screen: "-" when the step shows nothing new.
struct NavigationCase {
    const char *name;
    int rows;
    PastTheEnd past;
    std::vector<NavigationStep> steps;
    std::string shown;
};

class NavigateTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigateTest, ShowsTheRowEachStepReaches)
{
    db::Recordset rs;
    rs.AppendField(QStringLiteral("key"), db::FieldType::Text);
    rs.Open();
    for (int i = 0; i < GetParam().rows; ++i) {
        rs.AddNew();
        // Row 0 gets key A, row 1 B and row 2 C, so the expected strings can be read as row
        // positions.
        rs.SetField(QStringLiteral("key"), QString(QChar(u'A' + i)));
        rs.Update();
    }
    rs.MoveFirst();
    std::string shown;
    for (NavigationStep step : GetParam().steps)
        shown += Navigate(rs, step, GetParam().past) ? rs.Field(QStringLiteral("key")).ToString().toStdString() : "-";
    EXPECT_EQ(shown, GetParam().shown);
}

using S = NavigationStep;
// In the first case Next goes from A to B, Prev returns to A, and the second Prev lands before A
// and shows nothing: "BA-". In the second, the repeated Next past the end moves no further, so a
// single Prev is back on B.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigateTest,
    ::testing::Values(
        NavigationCase{
            "NextFromTheFreshOpenShowsTheSecondRow", 3, PastTheEnd::StayPast, {S::Next, S::Prev, S::Prev}, "BA-"},
        NavigationCase{"PastTheLastRowKeepsItAndPrevShowsItAgain",
                       2,
                       PastTheEnd::StayPast,
                       {S::End, S::Next, S::Next, S::Prev},
                       "B--B"},
        NavigationCase{
            "BackOnEndStaysOnTheEndRows", 2, PastTheEnd::BackOnEnd, {S::End, S::Next, S::Top, S::Prev}, "BBAA"},
        NavigationCase{"AnEmptySetShowsNothing", 0, PastTheEnd::StayPast, {S::Top, S::Next, S::Prev, S::End}, "----"},
        NavigationCase{"AnEmptySetShowsNothingEvenBackOnEnd", 0, PastTheEnd::BackOnEnd, {S::Next, S::Prev}, "--"}),
    [](const ::testing::TestParamInfo<NavigationCase> &c) { return std::string(c.param.name); });

TEST(NavigateClosedTest, AClosedSetShowsNothingAndRaisesNothing)
{
    db::Recordset rs;
    for (PastTheEnd past : {PastTheEnd::StayPast, PastTheEnd::BackOnEnd})
        for (NavigationStep step : {S::Top, S::Prev, S::Next, S::End})
            EXPECT_FALSE(Navigate(rs, step, past)) << int(step);
}

} // namespace
} // namespace desk
