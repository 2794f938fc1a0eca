/*
 * Checks the release records against real tables: saving, reopening, finding and returning. The
 * fixture adds releases and lines through shared helpers, and the tests read the tables back as
 * text to compare whole rows. Writes run through EveryStepFailsCleanly, which has them fail along
 * the way and compares the tables, so a test's later expectations see the state after the write
 * has finally gone through.
 */
#include "desk/records/release_records.h"

#include "desk/base/session.h"
#include "desk/records/testing/records_test_support.h"
#include "desk/testing/rows.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"

namespace desk::testing {
namespace {

using records::OpenReleaseChoice;

// The day the fixture's releases go out unless a test gives another; the other days are counted
// from it.
const QDate Monday(2026, 1, 5);
const QDate Due(2026, 1, 20);

class ReleaseRecordsTest : public DeskTest {
protected:
    ReleaseRecordsTest() : DeskTest(Start::OpenTables) {}

    static qint64 Release(const QString &bearer, const QString &employee, const QDate &day = Monday)
    {
        return AddRelease(bearer, employee, day);
    }
    static void Line(qint64 release, int line, bool returnable, bool returned = false)
    {
        AddReleasedLine(release, line, returnable, returned);
    }
    static QStringList Lines()
    {
        return Column("SELECT PRId || ':' || LineNo || ':' || Model || ':' || PRReturnable || ':' || "
                      "COALESCE(PRReturnTime || '', '-') FROM PropertyRelease_Details ORDER BY PRId, LineNo");
    }
    static void EveryStepFailsCleanly(const std::function<void()> &write)
    {
        // Qualified because the plain name would find this member again and call itself without
        // end. ReleaseTables is handed over as the state that a failed write must leave unchanged.
        testing::EveryStepFailsCleanly(ReleaseTables, write);
    }

    const records::ReleaseMaster master{"800101015001", "Tan",   "Acme", "E7",         "Mira",
                                        "ENG",          "GUARD", Monday, QTime(10, 15)};
};

TEST_F(ReleaseRecordsTest, ANewReleaseGetsItsIdFromTheInsertAndLinesOneToN)
{
    // Another release is there beforehand, so the count of 2 below shows that the repeated
    // attempts added exactly one.
    Release("OTHER", "E1");
    // The cable has no expected return date and must be stored as not returnable, the 0 before its
    // last dash below; the drill has one and gets 1.
    const std::vector<records::ReleaseLine> lines = {{"Drill", "Power drill", 1, "", Due, 0},
                                                     {"Cable", "Cable drum", 3, "spare", {}, 0}};
    qint64 id = 0;
    // A failed save leaves nothing; saving again creates the release once.
    EveryStepFailsCleanly([&] { id = records::SaveRelease(DbConnection(), 0, master, lines); });
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Master"), QStringList({"2"}));
    EXPECT_EQ(Lines(),
              QStringList({QStringLiteral("%1:1:Drill:1:-").arg(id), QStringLiteral("%1:2:Cable:0:-").arg(id)}));
    EXPECT_EQ(Column("SELECT ExpectedReturnDate FROM PropertyRelease_Details WHERE PRReturnable = 0"),
              QStringList({""}));
    // A new release without lines answers 0 and adds no master: the count stays at 2.
    EXPECT_EQ(records::SaveRelease(DbConnection(), 0, master, {}), 0);
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Master"), QStringList({"2"}));
}

TEST_F(ReleaseRecordsTest, AReopenedReleaseIsRewrittenAndKeepsTheReturnsOfLinesThatStayReturnable)
{
    const qint64 id = Release("800101015001", "E7");
    Line(id, 1, true, true); // returned earlier today
    Line(id, 2, true, true); // returned, then made not returnable
    Line(id, 3, false);
    Line(id, 4, true); // removed
    const std::vector<records::ReleaseLine> lines = {{"New", "Added", 1, "", Due, 0},
                                                     {"M2", "Item 2", 1, "", {}, 2},
                                                     {"M1", "Item 1", 2, "", Due, 1},
                                                     {"M3", "Item 3", 1, "", {}, 3}};
    EveryStepFailsCleanly([&] { EXPECT_EQ(records::SaveRelease(DbConnection(), id, master, lines), id); });
    const QString p = QString::number(id);
    const QString returnedAt =
        Column("SELECT PRReturnTime || '' FROM PropertyRelease_Details WHERE LineNo = 3").value(0);
    EXPECT_FALSE(returnedAt.isEmpty());
    EXPECT_EQ(Lines(), QStringList({p + ":1:New:1:-", p + ":2:M2:0:-", p + ":3:M1:1:" + returnedAt, p + ":4:M3:0:-"}));
    EXPECT_EQ(Column("SELECT KeyedBy || '|' || EmpName || '|' || TimeOut FROM PropertyRelease_Master"),
              QStringList({"GUARD|Mira|" + Column("SELECT TimeOut || '' FROM PropertyRelease_Master").value(0)}));
}

TEST_F(ReleaseRecordsTest, AReopenedReleaseSavedEmptyIsDeletedAndOneDeletedElsewhereIsNotRecreated)
{
    const qint64 id = Release("800101015001", "E7");
    Line(id, 1, true);
    // The one line and its master both go, and the answer is 0 as there is no release left to
    // reopen.
    EveryStepFailsCleanly([&] { EXPECT_EQ(records::SaveRelease(DbConnection(), id, master, {}), 0); });
    EXPECT_TRUE(ReleaseTables().isEmpty());
    EXPECT_EQ(core::testing::ErrorOf([&] {
                  // The id now belongs to no row. The save must raise the error and not insert the
                  // release again, although it has a line to store.
                  records::SaveRelease(DbConnection(), id, master, {{"M", "D", 1, "", {}, 0}});
              }),
              db::errors::RowChanged);
    EXPECT_TRUE(ReleaseTables().isEmpty());
}

TEST_F(ReleaseRecordsTest, TheReleaseOfTheDayIsTheLowestOfTheKeyOnThatDay)
{
    // Three releases of one bearer: two on Monday and one, added last, on the day before. The
    // bearer's search has to choose the first of Monday's two.
    const qint64 first = Release("800101015001", "E7");
    Release("800101015001", "E8");
    Release("800101015001", "E7", Monday.addDays(-1));
    EXPECT_EQ(records::FindReleaseOfTheDay(DbConnection(), "800101015001", false, Monday), first);
    // Counts on ids that follow one another, as the release of E8 was added right after the first.
    EXPECT_EQ(records::FindReleaseOfTheDay(DbConnection(), "E8", true, Monday), first + 1);
    EXPECT_FALSE(records::FindReleaseOfTheDay(DbConnection(), "E8", true, Monday.addDays(1)));
    // A bearer's number searched for as a requester finds nothing, so the two columns are not
    // mixed up.
    EXPECT_FALSE(records::FindReleaseOfTheDay(DbConnection(), "800101015001", true, Monday));
}

TEST_F(ReleaseRecordsTest, ALoadedReleaseHasItsLinesByNumberAndOneWithoutLinesLoadsNothing)
{
    // The blanks around the number are stored, to show that loading trims them. The lines are
    // added as 2 and then 1, so the order expected below has to come from LineNo.
    const qint64 id = Release(" 800101015001 ", "E7");
    Line(id, 2, false);
    Line(id, 1, true);
    const auto loaded = records::LoadRelease(DbConnection(), id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->master.bearerIdNo, "800101015001");
    ASSERT_EQ(loaded->lines.size(), 2u);
    EXPECT_EQ(loaded->lines[0].lineNo, 1);
    // The helper gives a returnable line an expected return a week after Monday the 5th, and a
    // line that is not returnable none.
    EXPECT_EQ(loaded->lines[0].expectedReturn, QDate(2026, 1, 12));
    EXPECT_FALSE(loaded->lines[1].expectedReturn.isValid());
    // This release exists but has no line, which loads as nothing.
    EXPECT_FALSE(records::LoadRelease(DbConnection(), Release("X", "E1")));
}

TEST_F(ReleaseRecordsTest, OnlyOpenReleasesAreOfferedEachValueOnceAscending)
{
    // Two lines out and one back: still open, and B-2 must be listed once in spite of its two
    // lines. Of the other three, A-1 is open, C-3 has everything back and D-4 has nothing to
    // return.
    const qint64 open = Release("B-2", "E9", Monday);
    Line(open, 1, true);
    Line(open, 2, true);
    Line(open, 3, true, true);
    const qint64 alsoOpen = Release("A-1", "E9", Monday.addDays(-3));
    Line(alsoOpen, 1, true);
    const qint64 allBack = Release("C-3", "E1", Monday.addDays(-1));
    Line(allBack, 1, true, true);
    const qint64 notReturnable = Release("D-4", "E2", Monday.addDays(-2));
    Line(notReturnable, 1, false);
    EXPECT_EQ(records::OpenReleaseBearerIds(DbConnection()), QStringList({"A-1", "B-2"}));
    EXPECT_EQ(records::OpenReleaseEmployeeNumbers(DbConnection()), QStringList({"E9"}));
    EXPECT_EQ(records::OpenReleaseDates(DbConnection()), std::vector<QDate>({Monday.addDays(-3), Monday}));

    // Lower case finds E9, as the database compares text in any letter case. Both open releases
    // have that requester; the lower PRId wins, although the other one went out three days
    // earlier.
    const auto byEmployee = records::FindOpenRelease(DbConnection(), {OpenReleaseChoice::Key::EmpNo, "e9", {}, 0});
    ASSERT_TRUE(byEmployee);
    EXPECT_EQ(byEmployee->id, open);
    EXPECT_EQ(byEmployee->master.bearerIdNo, "B-2");
    EXPECT_FALSE(records::FindOpenRelease(DbConnection(), {OpenReleaseChoice::Key::ReleaseId, {}, {}, allBack}));
    EXPECT_FALSE(records::FindOpenRelease(DbConnection(), {OpenReleaseChoice::Key::BearerIdNo, "D-4", {}, 0}));
    EXPECT_EQ(
        records::FindOpenRelease(DbConnection(), {OpenReleaseChoice::Key::DateOut, {}, Monday.addDays(-3), 0})->id,
        alsoOpen);

    QStringList listed;
    for (const records::ReturnableLine &l : records::ReturnableLines(DbConnection(), open))
        listed << QStringLiteral("%1:%2").arg(l.lineNo).arg(l.returnDay.isValid());
    EXPECT_EQ(listed, QStringList({"1:0", "2:0", "3:1"}));
}

TEST_F(ReleaseRecordsTest, ReturnsAreWrittenForEveryLineInOneGo)
{
    const qint64 id = Release("B-2", "E9");
    Line(id, 1, true);
    Line(id, 2, true, true);
    const std::vector<records::LineStamp> marks = {{id, 1, Monday, QTime(11, 0)}, {id, 2, {}, {}}};
    EveryStepFailsCleanly([&] { records::RecordReturns(DbConnection(), marks); });
    EXPECT_EQ(Column("SELECT LineNo FROM PropertyRelease_Details WHERE PRReturnDate IS NOT NULL"), QStringList({"1"}));
    const QStringList before = ReleaseTables();
    EXPECT_EQ(core::testing::ErrorOf([&] {
                  records::RecordReturns(DbConnection(), {{id, 2, Monday, QTime(12, 0)}, {id, 5, {}, {}}});
              }),
              db::errors::RowChanged);
    EXPECT_EQ(ReleaseTables(), before);
}

TEST_F(ReleaseRecordsTest, TheOpenReleasesAreReadThroughTheIndexOfTheLinesStillOut)
{
    // The words looked for below are those of SQLite's query plan, which other engines do not
    // write.
    if (EngineOfThisRun() != db::Engine::SQLite)
        GTEST_SKIP() << "the plan is checked on the embedded engine, which the benchmark measures";
    const QString text = QueryPlan(records::ReleasesToReturn());
    EXPECT_TRUE(text.contains("ix_PropertyRelease_Details_PRId_where")) << text.toStdString();
    // SCAN in front of a table's name means that it is read from end to end; the open releases
    // have to be reached from the index of their lines instead.
    EXPECT_FALSE(text.contains("SCAN PropertyRelease_Master")) << text.toStdString();
}

} // namespace
} // namespace desk::testing
