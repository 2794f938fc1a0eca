/*
 * Checks the declaration records against real tables. Each test stores masters and lines through
 * the fixture's helpers, most fill an in-memory recordset the way the declaration window hands it
 * back, then call one function and compare the tables, read back by SQL, with the expected rows.
 * Ids are taken from what the helpers return, and the id of a newly saved master is predicted as
 * the last one plus one, so the order in which a test stores its declarations matters. Two
 * parameterized suites run check-in saves and the choice of declarations to take out; the failure
 * tests repeat a write through a shared helper.
 */
#include "desk/records/declaration_records.h"

#include "desk/base/session.h"
#include "desk/records/testing/records_test_support.h"
#include "desk/testing/rows.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"

namespace desk::testing {
namespace {

using records::DeclarationChoice;

const QString Visitor = QStringLiteral("800101015001");
// The other days are counted from this one: addDays(1) is 2026-01-06 and addDays(-7) is
// 2025-12-29, so changing it also changes the literal dates expected below.
const QDate Monday(2026, 1, 5);

class DeclarationRecordsTest : public DeskTest {
protected:
    DeclarationRecordsTest() : DeskTest(Start::OpenTables) {}

    // With out true the declaration is stored as closed, with false as pending (FlagOut 0). Tests
    // build their expected rows from the id returned.
    static qint64 Declaration(const QString &id, bool out, const QDate &day = Monday, const QString &company = "Acme")
    {
        return AddDeclaration(id, out, day, company);
    }
    static void Line(qint64 declaration, int line, bool takenOut = false)
    {
        AddDeclaredLine(declaration, line, takenOut);
    }

    // The handed-back record of the declaration window: (IDId, LineNo, model).
    struct RecordLine {
        qint64 declaration;
        int lineNo;
        QString model;
    };
    // Call it once in a test: Fill appends the fields and opens the recordset, so it needs one
    // that is still closed and has no fields.
    void Record(const std::vector<RecordLine> &lines) { Fill(record, lines); }
    static void Fill(db::Recordset &into, const std::vector<RecordLine> &lines)
    {
        into.AppendField("LineNo", db::FieldType::Long);
        into.AppendField("Model", db::FieldType::Text);
        into.AppendField("Description", db::FieldType::Text);
        into.AppendField("Qty", db::FieldType::Long);
        into.AppendField("Remarks", db::FieldType::Text);
        // The id travels as a double in this record, hence the cast when the rows are filled;
        // whole numbers stay exact in a double up to 2^53.
        into.AppendField("IDId", db::FieldType::Double);
        into.Open();
        for (const RecordLine &l : lines) {
            into.AddNew();
            into.SetField("LineNo", l.lineNo);
            into.SetField("Model", l.model);
            into.SetField("Description", l.model + " item");
            into.SetField("Qty", 2);
            into.SetField("Remarks", "");
            into.SetField("IDId", double(l.declaration));
            into.Update();
        }
    }

    // Gives each stored line as id:line:model, for example 5:1:Edited. Sorting by id and line
    // number makes whole lists comparable, so a line too many or too few fails a test as well.
    static QStringList Lines()
    {
        return Column(
            "SELECT IDId || ':' || LineNo || ':' || Model FROM ItemDeclaration_Details ORDER BY IDId, LineNo");
    }
    // The qualified name reaches the shared helper; unqualified, the lookup would stop at this
    // member. The checks that follow a call count on the write having gone through exactly once in
    // the end.
    static void EveryStepFailsCleanly(const std::function<void()> &write)
    {
        testing::EveryStepFailsCleanly(DeclarationTables, write);
    }

    // These values come back in the checks of a new master: GUARD as KeyedByIn, Monday as DateIn
    // and 9:30 as the TimeIn 09:30:00.
    const records::VisitHeader visit{Visitor, "Tan", "Acme", "GUARD", Monday, QTime(9, 30)};
    db::Recordset record;
};

TEST_F(DeclarationRecordsTest, WithoutAPendingDeclarationASaveInsertsOneAndStoresEditsOfLinesLeftBehind)
{
    const qint64 earlier = Declaration(Visitor, true);
    Line(earlier, 1);
    Record({{earlier, 1, "Edited"}, {0, 7, "Laptop"}, {0, 9, "Camera"}});
    records::SaveDeclaration(DbConnection(), visit, record);
    const qint64 added = earlier + 1;
    EXPECT_EQ(Lines(),
              QStringList({QStringLiteral("%1:1:Edited").arg(earlier), QStringLiteral("%1:1:Laptop").arg(added),
                           QStringLiteral("%1:2:Camera").arg(added)}));
    // FlagOut 0 shows that the new master is left pending, so that a later save or check-out finds
    // it again.
    EXPECT_EQ(Column("SELECT IDNo || '|' || Name || '|' || KeyedByIn || '|' || FlagOut FROM ItemDeclaration_Master "
                     "WHERE IDId = " +
                     QString::number(added)),
              QStringList({Visitor + "|Tan|GUARD|0"}));
    EXPECT_EQ(Column("SELECT DateIn FROM ItemDeclaration_Master WHERE IDId = " + QString::number(added)),
              QStringList({"2026-01-05"}));
}

TEST_F(DeclarationRecordsTest, AnEditRenumbersThePendingDeclarationsLinesInRecordOrder)
{
    const qint64 pending = Declaration(Visitor, false);
    for (int line : {1, 2, 3})
        Line(pending, line);
    Record({{pending, 3, "M3"}, {0, 4, "New"}, {pending, 1, "M1"}});
    records::SaveDeclaration(DbConnection(), visit, record);
    const QString p = QString::number(pending);
    EXPECT_EQ(Lines(), QStringList({p + ":1:M3", p + ":2:New", p + ":3:M1"}));
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master"), QStringList({"1"}));
}

TEST_F(DeclarationRecordsTest, ASaveAfterACancelledOutWindowUsesThePendingDeclarationNotASecondOne)
{
    const qint64 stale = Declaration(Visitor, false);
    Line(stale, 1);
    Line(stale, 2);
    Record({{stale, 2, "M2"}, {0, 3, "New"}}); // line 1 removed in the window
    records::SaveDeclaration(DbConnection(), visit, record);
    const QString s = QString::number(stale);
    EXPECT_EQ(Lines(), QStringList({s + ":1:M2", s + ":2:New"}));
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master"), QStringList({"1"}));
}

// Two records that both lack lines of the visit mean different things. One with rows, all of an
// earlier declaration, leaves the pending lines alone; one without any row removes the pending
// declaration with its line. The earlier declaration survives both, with its edit.
TEST_F(DeclarationRecordsTest, OnlyLinesLeftBehindKeepThePendingLinesAndNoLineDeletesThePendingDeclaration)
{
    const qint64 earlier = Declaration(Visitor, true);
    Line(earlier, 1);
    const qint64 pending = Declaration(Visitor, false);
    Line(pending, 1);
    Record({{earlier, 1, "Edited"}});
    records::SaveDeclaration(DbConnection(), visit, record);
    EXPECT_EQ(Lines(),
              QStringList({QStringLiteral("%1:1:Edited").arg(earlier), QStringLiteral("%1:1:M1").arg(pending)}));

    // This recordset has the id column and no rows, which stands for a window whose list was
    // emptied.
    db::Recordset none;
    none.AppendField("IDId", db::FieldType::Double);
    none.Open();
    records::SaveDeclaration(DbConnection(), visit, none);
    EXPECT_EQ(Column("SELECT IDId FROM ItemDeclaration_Master"), QStringList({QString::number(earlier)}));
    EXPECT_EQ(Lines(), QStringList({QStringLiteral("%1:1:Edited").arg(earlier)}));
}

TEST_F(DeclarationRecordsTest, ALineLeftBehindThatIsGoneStopsTheWholeSave)
{
    const qint64 pending = Declaration(Visitor, false);
    Line(pending, 1);
    Record({{0, 2, "New"}, {99, 1, "Gone"}});
    // The tables are compared as a whole, so a changed value would show as well as an added or
    // missing row.
    const QStringList before = DeclarationTables();
    EXPECT_EQ(core::testing::ErrorOf([&] { records::SaveDeclaration(DbConnection(), visit, record); }),
              db::errors::RowChanged);
    EXPECT_EQ(DeclarationTables(), before);
}

// The save touches two declarations: it edits a line of the earlier one and adds a master with two
// lines. The final count of 2 is the earlier master and one new one; a master left over from a
// failed try would raise it.
TEST_F(DeclarationRecordsTest, ASaveFailingAtAnyStepWritesNothing)
{
    const qint64 earlier = Declaration(Visitor, true);
    Line(earlier, 1);
    Record({{earlier, 1, "Edited"}, {0, 2, "Laptop"}, {0, 3, "Camera"}});
    EveryStepFailsCleanly([&] { records::SaveDeclaration(DbConnection(), visit, record); });
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master"), QStringList({"2"}));
}

// A check-in's lines: with no pending declaration the new lines go under a
// new one; a declaration still pending (its out window was cancelled) is the
// visit's and takes them, as the window listed its lines as this visit's.
// Lines of earlier, closed declarations are changed where they are stored.
struct CheckInCase {
    // Also becomes the name of the test, so it may hold letters, digits and underscores only, as
    // GoogleTest requires.
    const char *name;
    bool stale;                              // a pending declaration with lines 1, 2
    std::vector<std::pair<int, int>> record; // (0 new / 1 earlier / 2 stale, LineNo)
    QStringList lines;                       // E earlier, S stale, N a new master
    // Counts the earlier master too, so 1 means that the check-in added none.
    int masters;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const CheckInCase &c, std::ostream *os) { *os << c.name; }

class CheckInTest : public DeclarationRecordsTest, public ::testing::WithParamInterface<CheckInCase> {};

// The earlier closed declaration is there in every case, with one line still inside, and the stale
// one just where the case asks for it. The ids are turned into letters before the comparison, so
// the cases can state their rows without knowing the numbers.
TEST_P(CheckInTest, PutsTheVisitsLinesUnderItsOnePendingDeclaration)
{
    const qint64 earlier = Declaration(Visitor, true);
    Line(earlier, 1);
    // The stale declaration is a week older than the visit, so the cases also show that a pending
    // one is taken on whatever its day.
    const qint64 stale = GetParam().stale ? Declaration(Visitor, false, Monday.addDays(-7)) : 0;
    if (stale) {
        Line(stale, 1);
        Line(stale, 2);
    }
    std::vector<RecordLine> lines;
    for (const auto &[from, lineNo] : GetParam().record) {
        const qint64 id = from == 0 ? 0 : from == 1 ? earlier : stale;
        // The model names the line's origin and window number: {0, 4} gives N4, {2, 1} gives S1.
        // Stored lines start as M1 and M2, so E:1:E1 means the row was updated and E:1:M1 that it
        // was left alone.
        lines.push_back({id, lineNo, QStringLiteral("%1%2").arg(QChar("NES"[from])).arg(lineNo)});
    }
    Record(lines);
    records::SaveCheckInDeclaration(DbConnection(), visit, record);

    // The stale declaration is stored after the earlier one when there is one, so the next id
    // follows the last of them.
    const qint64 added = (stale ? stale : earlier) + 1;
    QStringList named;
    for (QString line : Lines()) {
        const qint64 id = line.section(':', 0, 0).toLongLong();
        // An id that belongs to none of the three becomes a question mark, which no case expects,
        // so a stray declaration fails the comparison. The loop takes each line by value because
        // replace changes it.
        named << line.replace(0, line.indexOf(':'), id == earlier ? "E" : id == stale ? "S" : id == added ? "N" : "?");
    }
    EXPECT_EQ(named, GetParam().lines);
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master"),
              QStringList({QString::number(GetParam().masters)}));
    // With two masters one must be pending, either the stale one or the new one. With one master
    // just the closed earlier declaration is left, so none is.
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master WHERE FlagOut = 0"),
              QStringList({GetParam().masters > 1 ? "1" : "0"}));
    // Two masters without a stale one mean that the check-in made the second, so its header must
    // come from the visit.
    if (GetParam().masters == 2 && !stale) {
        EXPECT_EQ(Column("SELECT IDNo || '|' || KeyedByIn || '|' || DateIn || '|' || TimeIn FROM "
                         "ItemDeclaration_Master WHERE IDId = " +
                         QString::number(added)),
                  QStringList({Visitor + "|GUARD|2026-01-05|09:30:00"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, CheckInTest,
    ::testing::Values(
        CheckInCase{"NewLinesUnderANewDeclaration", false, {{0, 4}, {1, 1}, {0, 9}}, {"E:1:E1", "N:1:N4", "N:2:N9"}, 2},
        CheckInCase{"OnlyEarlierLinesWriteNoDeclaration", false, {{1, 1}}, {"E:1:E1"}, 1},
        CheckInCase{"TheStaleDeclarationTakesTheNewLines",
                    true,
                    {{2, 1}, {2, 2}, {0, 3}, {1, 1}},
                    {"E:1:E1", "S:1:S1", "S:2:S2", "S:3:N3"},
                    2},
        CheckInCase{
            "ALineOfTheStaleOneRemovedInTheWindowIsGone", true, {{0, 3}, {2, 2}}, {"E:1:M1", "S:1:N3", "S:2:S2"}, 2},
        CheckInCase{"OnlyEarlierLinesKeepTheStaleOne", true, {{1, 1}}, {"E:1:E1", "S:1:M1", "S:2:M2"}, 2}),
    [](const auto &checkInCase) { return std::string(checkInCase.param.name); });

// The tables start without a declaration, so the two lines at the end can come only from the one
// write that succeeded; a failed try that left lines behind would raise the number.
TEST_F(DeclarationRecordsTest, ACheckInFailingAtAnyStepWritesNothing)
{
    Record({{0, 1, "Laptop"}, {0, 2, "Camera"}});
    EveryStepFailsCleanly([&] { records::SaveCheckInDeclaration(DbConnection(), visit, record); });
    EXPECT_EQ(Lines().size(), 2);
}

// Masters and lines are checked separately, because a master removed without its lines would not
// show in the first query.
TEST_F(DeclarationRecordsTest, DeletingThePendingDeclarationLeavesTheEarlierOnes)
{
    const qint64 earlier = Declaration(Visitor, true);
    Line(earlier, 1);
    const qint64 pending = Declaration(Visitor, false);
    Line(pending, 1);
    Line(pending, 2);
    records::DeletePendingDeclaration(DbConnection(), Visitor);
    EXPECT_EQ(Column("SELECT IDId FROM ItemDeclaration_Master"), QStringList({QString::number(earlier)}));
    EXPECT_EQ(Lines(), QStringList({QStringLiteral("%1:1:M1").arg(earlier)}));
    records::DeletePendingDeclaration(DbConnection(), Visitor); // none left: nothing happens
    EXPECT_EQ(Lines().size(), 1);
}

// The answers change one stored row at a time. A line already taken out does not count as an item
// inside, a second one not taken out does. The on-site lookup finds the pending declaration only
// after the visitor has a registration row.
TEST_F(DeclarationRecordsTest, LookUpsOfTheDesk)
{
    EXPECT_FALSE(records::FindPendingDeclaration(DbConnection(), Visitor));
    EXPECT_FALSE(records::HasItemsNotTakenOut(DbConnection(), Visitor));
    const qint64 earlier = Declaration(Visitor, true);
    Line(earlier, 1, true);
    EXPECT_FALSE(records::HasItemsNotTakenOut(DbConnection(), Visitor));
    Line(earlier, 2);
    EXPECT_TRUE(records::HasItemsNotTakenOut(DbConnection(), Visitor));
    // Two pending declarations are stored, and the lookup must answer with the first, which has
    // the lower id.
    const qint64 first = Declaration(Visitor, false);
    Declaration(Visitor, false);
    EXPECT_EQ(records::FindPendingDeclaration(DbConnection(), Visitor), first);
    EXPECT_FALSE(records::FindPendingDeclarationOnSite(DbConnection(), Visitor));
    RegistrationRow(Visitor, "V001", Monday, QTime(9, 0)).Insert();
    EXPECT_EQ(records::FindPendingDeclarationOnSite(DbConnection(), Visitor), first);

    db::Recordset lines;
    records::OpenVisitorLinesNotTakenOut(lines, DbConnection(), Visitor);
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines.Field("LineNo").ToLong(), 2);
    EXPECT_EQ(lines.Field("IDId").ToLong(), earlier);
}

// ZED-1 has three lines inside under two declarations and is listed once. ABE-2 is stored later
// but comes first, so the order is by number and not by storage. ALL-3 has nothing left inside,
// and PEN-4 is still pending.
TEST_F(DeclarationRecordsTest, LeftBehindNumbersAreDistinctAscendingAndOnlyOfCheckedOutDeclarationsWithLinesOut)
{
    const qint64 zed = Declaration("ZED-1", true);
    Line(zed, 1);
    Line(zed, 2);
    const qint64 again = Declaration("ZED-1", true);
    Line(again, 1);
    const qint64 abe = Declaration("ABE-2", true);
    Line(abe, 1);
    const qint64 allOut = Declaration("ALL-3", true);
    Line(allOut, 1, true);
    const qint64 pending = Declaration("PEN-4", false);
    Line(pending, 1);
    EXPECT_EQ(records::LeftBehindIdNumbers(DbConnection()), QStringList({"ABE-2", "ZED-1"}));
}

struct ChoiceCase {
    const char *name;
    // A declarationId above 0 is a placeholder here, the position of the declaration counted from
    // 1, because the real ids are known only once the rows are stored.
    records::DeclarationChoice choice;
    std::vector<int> expected; // indexes of the declarations made below
};

void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.name; }

class DeclarationChoiceTest : public DeclarationRecordsTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DeclarationChoiceTest, NarrowsTheDeclarationsWithLinesNotTakenOut)
{
    // 0: left behind Monday at Acme; 1: left behind Tuesday at Bolt; 2: pending
    // Tuesday at Bolt; 3: all taken out Monday; 4: another visitor's.
    std::vector<qint64> ids = {Declaration(Visitor, true), Declaration(Visitor, true, Monday.addDays(1), "Bolt"),
                               Declaration(Visitor, false, Monday.addDays(1), "Bolt"), Declaration(Visitor, true),
                               Declaration("OTHER", true)};
    for (int i : {0, 1, 2, 4})
        Line(ids[size_t(i)], 1);
    Line(ids[3], 1, true);
    records::DeclarationChoice choice = GetParam().choice;
    // 0 stays as it is and means that no single declaration is chosen. Position 2 becomes ids[1],
    // the declaration that the expected lists call 1.
    if (choice.declarationId > 0)
        choice.declarationId = ids[size_t(choice.declarationId - 1)];
    std::vector<qint64> found;
    for (const records::DeclarationHeader &d : records::FindDeclarationsToTakeOut(DbConnection(), choice))
        found.push_back(d.id);
    std::vector<qint64> expected;
    for (int i : GetParam().expected)
        expected.push_back(ids[size_t(i)]);
    // The vectors are compared in order, so the declarations must also come back in the order in
    // which they were stored.
    EXPECT_EQ(found, expected);
}

using Key = records::DeclarationChoice::Key;
// The flag after the key decides about pending declarations: with false the visitor's number finds
// 0, 1 and 2, with true only 0 and 1, and naming the pending one by its id finds nothing. BOLT
// finds Bolt, so the company is compared without regard to case. DayIn finds 0 but not 4, left
// behind on the same Monday, so the visitor's number still narrows a search by day.
INSTANTIATE_TEST_SUITE_P(
    Keys, DeclarationChoiceTest,
    ::testing::Values(ChoiceCase{"VisitorAtCheckOut", {Key::IdNumber, false, 0, Visitor, {}, {}}, {0, 1, 2}},
                      ChoiceCase{"VisitorLeftBehind", {Key::IdNumber, true, 0, Visitor, {}, {}}, {0, 1}},
                      ChoiceCase{"OneDeclaration", {Key::IdNumber, true, 2, {}, {}, {}}, {1}},
                      ChoiceCase{"APendingOneInTheSearchWay", {Key::IdNumber, true, 3, {}, {}, {}}, {}},
                      ChoiceCase{"Company", {Key::Company, true, 0, Visitor, "BOLT", {}}, {1}},
                      ChoiceCase{"DayIn", {Key::DateIn, true, 0, Visitor, {}, Monday}, {0}},
                      ChoiceCase{"DayWithNone", {Key::DateIn, true, 0, Visitor, {}, Monday.addDays(5)}, {}}),
    [](const auto &choiceCase) { return std::string(choiceCase.param.name); });

TEST_F(DeclarationRecordsTest, LinesToTakeOutFollowTheIdsThenTheLineNumbers)
{
    const qint64 first = Declaration(Visitor, true);
    const qint64 second = Declaration(Visitor, true, Monday.addDays(1));
    Line(second, 2);
    Line(second, 1);
    Line(first, 1, true);
    Line(first, 2);
    QStringList listed;
    for (const records::LineToTakeOut &l : records::LinesToTakeOut(DbConnection(), {second, first}))
        listed << QStringLiteral("%1:%2:%3:%4")
                      .arg(l.declarationId)
                      .arg(l.lineNo)
                      .arg(l.model, l.dateIn.toString(Qt::ISODate));
    EXPECT_EQ(listed, QStringList({QStringLiteral("%1:1:M1:2026-01-06").arg(second),
                                   QStringLiteral("%1:2:M2:2026-01-06").arg(second),
                                   QStringLiteral("%1:2:M2:2026-01-05").arg(first)}));
}

TEST_F(DeclarationRecordsTest, TakingOutWritesTheCheckOutAndEveryLineOrNothing)
{
    const qint64 pending = Declaration(Visitor, false);
    Line(pending, 1);
    Line(pending, 2);
    const records::CheckOut checkOut{pending, "GUARD", Monday, QTime(17, 5)};
    // A stamp without date and time stands for a line that was not ticked: it is handed over with
    // the others but stays inside, as the checks on ItemDateOut and ItemTimeOut show.
    const std::vector<records::LineStamp> lines = {{pending, 1, Monday, QTime(16, 59)}, {pending, 2, {}, {}}};
    EveryStepFailsCleanly([&] { records::RecordTakingOut(DbConnection(), checkOut, lines); });
    EXPECT_EQ(Column("SELECT FlagOut || '|' || KeyedByOut || '|' || DateOut FROM ItemDeclaration_Master"),
              QStringList({"1|GUARD|2026-01-05"}));
    EXPECT_EQ(Column("SELECT LineNo FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL"), QStringList({"2"}));
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Details WHERE ItemTimeOut IS NOT NULL"), QStringList({"1"}));

    const QStringList before = DeclarationTables();
    EXPECT_EQ(core::testing::ErrorOf([&] {
                  records::RecordTakingOut(DbConnection(), std::nullopt,
                                           {{pending, 2, Monday, QTime(18, 0)}, {pending, 3, {}, {}}});
              }),
              db::errors::RowChanged);
    EXPECT_EQ(DeclarationTables(), before);
}

// A second pending declaration of the visitor (made by a check-in before the
// stale one was taken on) is closed with the one handed over: its unticked
// lines are then left behind and found under Item Out.
TEST_F(DeclarationRecordsTest, TheCheckOutClosesEveryPendingDeclarationOfTheVisitorOnly)
{
    const qint64 stale = Declaration(Visitor, false);
    Line(stale, 1);
    const qint64 second = Declaration(Visitor, false);
    Line(second, 1);
    const qint64 other = Declaration("OTHER", false);
    Line(other, 1);
    // The check-out names the stale declaration only, while the lines come from both of the
    // visitor's declarations.
    records::RecordTakingOut(DbConnection(), records::CheckOut{stale, "GUARD", Monday, QTime(17, 5)},
                             {{stale, 1, Monday, QTime(17, 0)}, {second, 1, {}, {}}});
    // The coalesce calls are needed because joining a Null makes the whole text Null, which would
    // hide the id and flag of the other visitor's open declaration.
    EXPECT_EQ(
        Column("SELECT IDId || '|' || FlagOut || '|' || coalesce(KeyedByOut, '-') || '|' || "
               "coalesce(CAST(DateOut AS TEXT), '-') FROM ItemDeclaration_Master ORDER BY IDId"),
        QStringList({QStringLiteral("%1|1|GUARD|2026-01-05").arg(stale),
                     QStringLiteral("%1|1|GUARD|2026-01-05").arg(second), QStringLiteral("%1|0|-|-").arg(other)}));
    // The visitor is listed for the second declaration's unticked line. OTHER also has a line
    // inside, but its declaration is still pending.
    EXPECT_EQ(records::LeftBehindIdNumbers(DbConnection()), QStringList({Visitor}));
}

TEST_F(DeclarationRecordsTest, TheListsReadOnlyTheLinesNotTakenOutThroughTheirIndex)
{
    // The expectations below look for an index name and a SCAN entry as SQLite words its plans, so
    // they mean nothing on another engine. GTEST_SKIP also leaves the test body.
    if (EngineOfThisRun() != db::Engine::SQLite)
        GTEST_SKIP() << "the plan is checked on the embedded engine, which the benchmark measures";
    const QString text = QueryPlan(records::DeclarationsWithItemsLeftBehind());
    EXPECT_TRUE(text.contains("ix_ItemDeclaration_Details_IDId_where")) << text.toStdString();
    EXPECT_FALSE(text.contains("SCAN ItemDeclaration_Master")) << text.toStdString();
}

} // namespace
} // namespace desk::testing
