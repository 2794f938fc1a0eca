/*
 * Checks recordsets against the test database through the fixture's connection: navigation,
 * filters, write-back, conflicts with a second connection, spooling to a file and injected
 * failures. SetUp seeds three visits and one person, and the tests depend on those exact rows.
 * ErrorOf turns a raised error into its number, 0 when nothing was raised, and Scalar queries
 * confirm what reached the table rather than only the recordset's copy. The InMemoryRecordset
 * tests at the end declare their own fields and use no connection.
 */
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/visit_table.h"

#include <csignal>
#include <sys/resource.h>

namespace db {
namespace {

using testing::Column;

using core::testing::ErrorOf;

// Three visits, and a Master-like table keyed by a text column.
class RecordsetTest : public testing::VisitTableTest {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp returns only from that function, so it has to be tested again
        // here before any table is touched.
        VisitTableTest::SetUp();
        if (IsSkipped())
            return;
        // Person is keyed by its text Id, which lets a test change the key itself; the visits are
        // written back by RowId.
        CreateTable("Person", {{"Id", Column::Text}, {"Name", Column::Text}}, "Id");
        // Days count from today: A1 is yesterday, B2 today and C3 two days ago, so a filter for
        // earlier days gives A1 and C3 on whatever date the tests run.
        for (const auto &[id, name, day] : {std::tuple{"A1", "Ann", -1}, {"B2", "Bob", 0}, {"C3", "Cy", -2}})
            conn.Execute("INSERT INTO Visit (Id, Name, DATEIN, timein) VALUES (?, ?, ?, ?)",
                         {id, name, QDate::currentDate().addDays(day), QTime(8, 30)});
        conn.Execute("INSERT INTO Person (Id, Name) VALUES (?, ?)", {"P1", "Pat"});
    }
    // Walks the set by navigation, so it sees only the rows the filter lets through, and leaves
    // the position at EOF. The moves would also write a pending edit, so call it with none open.
    QStringList Ids(Recordset &rs)
    {
        QStringList out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out << rs.Field("id").ToString();
        return out;
    }
};
CALVANE_BOTH_ENGINES(RecordsetTest);

TEST_P(RecordsetTest, NavigatesBothWaysWithBofAndEof)
{
    Recordset rs;
    rs.Open("SELECT * FROM Visit ORDER BY Id", {}, conn, CursorType::Keyset, LockType::Optimistic);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.Bof());
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    EXPECT_EQ(Ids(rs), QStringList({"A1", "B2", "C3"}));
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.AbsolutePosition(), PosEOF);
    // Ids left the set at EOF, where there is neither a next row nor a current one to read.
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), errors::NoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs.Field("Id"); }), errors::NoCurrentRecord);
    // From EOF, MoveLast lands on C3 and MovePrevious on B2; the two moves after the check pass A1
    // and reach BOF.
    rs.MoveLast();
    rs.MovePrevious();
    EXPECT_EQ(rs.Field("ID"), core::Value("B2"));
    rs.MovePrevious();
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(ErrorOf([&] { rs.MovePrevious(); }), errors::NoCurrentRecord);
    // Positions count from 1 but field indexes from 0, so position 3 is C3 and Field(1) is its Id,
    // the second column.
    rs.SetAbsolutePosition(3);
    EXPECT_EQ(rs.Field(1), core::Value("C3"));
    EXPECT_EQ(ErrorOf([&] { rs.Field("Nope"); }), errors::ItemNotFound);
    EXPECT_EQ(rs.FieldNames().size(), 7); // every column of Visit
    EXPECT_EQ(rs.Type(rs.FieldIndex("DATEIN")), FieldType::Date);
}

TEST_P(RecordsetTest, EmptyAndOneRowSets)
{
    Recordset rs;
    rs.Open("SELECT * FROM Visit WHERE Id = ?", {"none"}, conn);
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    // First and last moves are harmless on an empty set, while MoveNext raises because the set is
    // already at EOF.
    rs.MoveFirst();
    rs.MoveLast();
    EXPECT_TRUE(rs.Bof() && rs.Eof());
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), errors::NoCurrentRecord);
    rs.Close();
    EXPECT_EQ(ErrorOf([&] { rs.RecordCount(); }), errors::ObjectClosed);

    // The same object is opened again after Close. The key is given in lower case and still finds
    // A1, as text compares without regard to case.
    rs.Open("SELECT * FROM Visit WHERE Id = ?", {"a1"}, conn);
    EXPECT_FALSE(rs.Bof() || rs.Eof());
    // Moving past the only row gives EOF alone; BOF and EOF together mean that there are no rows.
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_FALSE(rs.Bof());
}

TEST_P(RecordsetTest, FilterKeepsEarlierDaysAndClears)
{
    Recordset rs;
    rs.Open("SELECT * FROM Visit ORDER BY Id", conn);
    const QDate today = QDate::currentDate();
    // The set keeps this predicate and Requery runs it again, so the captured date must live as
    // long as the filter is in force.
    rs.SetFilter([&](const Recordset::Row &row) { return row["datein"].ToDate() < today; });
    EXPECT_TRUE(rs.IsFiltered());
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(Ids(rs), QStringList({"A1", "C3"}));
    // ValueAt counts the visible rows from 0: with B2 filtered out, row 1 is C3.
    EXPECT_EQ(rs.ValueAt(1, rs.FieldIndex("Name")), core::Value("Cy"));
    rs.Requery(); // the filter stays in force
    EXPECT_EQ(rs.RecordCount(), 2);
    // A filter that rejects every row leaves the set at BOF and EOF, just like a query without
    // rows; clearing it returns to the first row.
    rs.SetFilter([](const Recordset::Row &) { return false; });
    EXPECT_TRUE(rs.Bof() && rs.Eof());
    rs.ClearFilter();
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.AbsolutePosition(), 1);
}

TEST_P(RecordsetTest, AddUpdateDeleteWriteBack)
{
    Recordset rs;
    rs.Open("SELECT * FROM Visit ORDER BY Id", conn);
    rs.AddNew();
    // Name is left unset. The two texts below become typed values, 5 March 2024 and 21:15, as the
    // queries after Update show.
    rs.SetField("Id", "D4");
    rs.SetField("DATEIN", "05 Mar 2024"); // the desk's date text
    rs.SetField("timein", "09:15 PM");
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 4);
    EXPECT_GT(rs.Field("RowId").ToLong(), 3);            // the AutoNumber read back
    EXPECT_EQ(rs.Field("Paid"), core::Value(qint64(0))); // and the default
    EXPECT_EQ(Scalar("SELECT DATEIN FROM Visit WHERE Id = ?", {"d4"}), core::Value(QDate(2024, 3, 5)));
    EXPECT_EQ(Scalar("SELECT timein FROM Visit WHERE Id = ?", {"d4"}), core::Value(QTime(21, 15)));

    rs.MoveFirst();
    rs.SetField("Name", "Anne");
    // A Boolean is stored in the Yes/No column as the integer 1, which the query below compares
    // with.
    rs.SetField("Paid", true);
    rs.MoveNext(); // a move writes the pending edit
    EXPECT_EQ(Scalar("SELECT Name FROM Visit WHERE Id = ?", {"A1"}), core::Value("Anne"));
    EXPECT_EQ(Scalar("SELECT Paid FROM Visit WHERE Id = ?", {"A1"}), core::Value(qint64(1)));

    // The move above went on to B2, so cancelling brings back its stored name, Bob.
    rs.SetField("Name", "dropped");
    rs.CancelUpdate();
    EXPECT_EQ(rs.Field("Name"), core::Value("Bob"));

    // The position stays on the deleted row, hence the error on reading it. MoveNext then goes to
    // C3, and three of the four rows remain: A1, C3 and D4.
    rs.Delete(); // B2
    EXPECT_EQ(ErrorOf([&] { rs.Field("Id"); }), errors::NoCurrentRecord);
    rs.MoveNext();
    EXPECT_EQ(rs.Field("Id"), core::Value("C3"));
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit WHERE Id = ?", {"B2"}).ToLong(), 0);

    // A text key can change too: the row is found by its original key.
    Recordset person;
    person.Open("SELECT * FROM Person WHERE Id = ?", {"p1"}, conn);
    person.SetField("Id", "P1-NEW");
    person.Update();
    EXPECT_EQ(Scalar("SELECT Name FROM Person WHERE Id = ?", {"p1-new"}), core::Value("Pat"));
}

TEST_P(RecordsetTest, WriteBackFailsWhenAnotherDeskChangedOrDeletedTheRow)
{
    Recordset rs;
    rs.Open("SELECT * FROM Visit ORDER BY Id", conn);
    // The second connection plays the other desk. The recordset made its copy before the change,
    // so it still holds Ann as the original name of A1, and the WHERE clause of its update matches
    // no row.
    Connection other;
    other.Open(connectionString);
    other.Execute("UPDATE Visit SET Name = ? WHERE Id = ?", {"Changed", "A1"});
    rs.SetField("Name", "Mine");
    EXPECT_EQ(ErrorOf([&] { rs.Update(); }), errors::RowChanged);
    EXPECT_TRUE(rs.EditInProgress()); // the caller decides: cancel or retry
    // The edit must be dropped before the next move, which would otherwise try to write it again
    // and raise the same error.
    rs.CancelUpdate();
    EXPECT_EQ(Scalar("SELECT Name FROM Visit WHERE Id = ?", {"A1"}), core::Value("Changed"));

    // A change to another column of the row does not conflict with this edit.
    rs.MoveNext();
    other.Execute("UPDATE Visit SET Paid = 1 WHERE Id = ?", {"B2"});
    rs.SetField("Name", "Bobby");
    rs.Update();
    // Paid is still 1 after the update because only the changed column, Name, was written.
    EXPECT_EQ(Scalar("SELECT Paid FROM Visit WHERE Name = ?", {"bobby"}), core::Value(qint64(1)));

    rs.MoveNext();
    other.Execute("DELETE FROM Visit WHERE Id = ?", {"C3"});
    // A refused Delete leaves the row current in the copy, which is why a field of it can be set
    // straight afterwards.
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), errors::RowChanged);
    rs.SetField("Name", "Gone");
    EXPECT_EQ(ErrorOf([&] { rs.Update(); }), errors::RowChanged);
    rs.CancelUpdate();
    // The copy still contains C3 until the query runs again.
    rs.Requery();
    EXPECT_EQ(Ids(rs), QStringList({"A1", "B2"}));

    // Delete compares every original value.
    rs.MoveFirst();
    // Only the time differs from the copy. An update of Name would pass here, but Delete has all
    // the original values in its WHERE clause.
    other.Execute("UPDATE Visit SET timein = ? WHERE Id = ?", {QTime(10, 0), "A1"});
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), errors::RowChanged);
}

// A spooled set reads what an in-memory one reads, over more rows than a
// block of its file holds: every kind of value, Nulls, runs of repeated and
// of changing values, read in order, backwards and jumping between blocks.
TEST_P(RecordsetTest, SpooledSetReadsAsTheInMemoryOne)
{
    CreateTable("Mixed",
                {{"N", Column::Long},
                 {"Name", Column::Text},
                 {"Cat", Column::Text},
                 {"Day", Column::Date},
                 {"At", Column::Time},
                 {"Flag", Column::YesNo},
                 {"Small", Column::Integer}},
                "N");
    // With 256 rows to a block, 700 rows make two full blocks and a last one of 188.
    constexpr int Rows = 700;
    // One transaction holds all the inserts, which saves a commit for each row.
    conn.BeginTrans();
    for (int n = 0; n < Rows; ++n) {
        // Cat is Null in every seventh row and changes at row 300, inside the second block. Day
        // changes every 100 rows, with Nulls at multiples of 11, so runs of equal values start and
        // break at different places.
        const core::Value cat = n % 7 == 0 ? core::Value() : core::Value(n < 300 ? "VISITOR" : "CONTRACTOR");
        const core::Value day = n % 11 == 0 ? core::Value() : core::Value(QDate(2026, 1, 1).addDays(n / 100));
        // Name differs in every row and has a letter that takes two bytes in UTF-8, so its length
        // in bytes is not its length in characters.
        conn.Execute("INSERT INTO Mixed (N, Name, Cat, Day, At, Flag, Small) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {n, QStringLiteral("Visitor \u00e9%1").arg(n), cat, day, QTime(8, 0).addSecs(n % 3 * 60),
                      n % 2 == 0, n % 5 == 0 ? core::Value() : core::Value(n % 4)});
    }
    conn.CommitTrans();
    const QString sql = "SELECT * FROM Mixed WHERE N >= ? ORDER BY N";
    Recordset memory, spooled;
    memory.Open(sql, {0}, conn);
    // The mode has to be chosen before Open and cannot change while the set is open.
    spooled.SetSpooled(true);
    spooled.Open(sql, {0}, conn);
    ASSERT_EQ(spooled.RecordCount(), Rows);
    ASSERT_EQ(spooled.FieldNames(), memory.FieldNames());
    const auto sameRow = [&](qint64 row) {
        for (int c = 0; c < memory.FieldCount(); ++c)
            EXPECT_EQ(spooled.ValueAt(row, c), memory.ValueAt(row, c)) << "row " << row << " column " << c;
    };
    for (qint64 row = 0; row < Rows; ++row)
        sameRow(row);
    for (qint64 row = Rows - 1; row >= 0; row -= 3)
        sameRow(row);
    // These jumps visit all three blocks although only two are cached, so blocks are dropped and
    // read again. Rows 255 and 256 lie on either side of a block border, and 512 starts the third
    // block.
    for (const qint64 row : {0, 650, 300, 1, 699, 255, 256, 512, 0})
        sameRow(row);

    // Navigation, a filter and a requery as any set's.
    spooled.SetFilter([](const Recordset::Row &row) { return row["Cat"].IsNull(); });
    // Multiples of 7 from 0 to 693 have a Null Cat: (700 + 6) / 7 = 100 rows, the last of them
    // 693.
    EXPECT_EQ(spooled.RecordCount(), (Rows + 6) / 7);
    spooled.MoveLast();
    EXPECT_EQ(spooled.Field("N"), core::Value(qint64(693)));
    spooled.Requery();
    EXPECT_EQ(spooled.RecordCount(), (Rows + 6) / 7);
    spooled.ClearFilter();
    spooled.Close();
    EXPECT_TRUE(spooled.IsSpooled());
    // Spooling outlasts Close, so this Open uses a file again, now for row 699 alone.
    spooled.Open(sql, {Rows - 1}, conn);
    EXPECT_EQ(spooled.RecordCount(), 1);
    EXPECT_EQ(spooled.Field("Name"), core::Value(QStringLiteral("Visitor \u00e9%1").arg(Rows - 1)));
}

// A spooled set is read-only, even over a table it could write back to.
TEST_P(RecordsetTest, SpooledSetRefusesWrites)
{
    Recordset rs;
    rs.SetSpooled(true);
    rs.Open("SELECT * FROM Visit ORDER BY Id", conn);
    // A spooled set refuses at SetField already, whereas a set opened on a join accepts the edit
    // and refuses at Update.
    EXPECT_EQ(ErrorOf([&] { rs.SetField("Name", "x"); }), errors::NotAllowed);
    EXPECT_EQ(ErrorOf([&] { rs.AddNew(); }), errors::NotAllowed);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), errors::NotAllowed);
    EXPECT_EQ(ErrorOf([&] { rs.SetSpooled(false); }), errors::ObjectClosed);
    EXPECT_EQ(rs.Field("Name"), core::Value("Ann"));
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 3);
}

// A spool file that cannot grow (the disk full, here the process's file
// size limit) fails the Open with the reason, and the connection goes on.
TEST_P(RecordsetTest, ASpoolThatCannotBeWrittenFailsTheOpen)
{
    // The query makes 20000 distinct rows without a table, far more than the 16 KB allowed below
    // can hold.
    const QString many = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                         "SELECT i, 'Visitor ' || i AS name FROM n";
    Recordset rs;
    rs.SetSpooled(true);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error instead.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so the process may raise it again afterwards without special
    // rights.
    rlimit small = before;
    small.rlim_cur = 16 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    long number = 0;
    QString said;
    // The description is needed as well as the number, so the error is caught here rather than by
    // ErrorOf.
    try {
        rs.Open(many, conn);
    } catch (const core::RuntimeError &e) {
        number = e.Number();
        said = e.Description();
    }
    // The limit applies to the whole process, so it is lifted before the checks and before the
    // second Open.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(number, core::errors::PathFileAccess);
    EXPECT_TRUE(said.startsWith("The rows of the query could not be kept in a temporary file: ")) << said.toStdString();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 3);
    // The failed Open left the set closed but still spooled; with the limit gone, the same object
    // takes all the rows.
    rs.Open(many, conn);
    EXPECT_EQ(rs.RecordCount(), 20000);
}

TEST_P(RecordsetTest, JoinsAndKeylessSelectsAreReadOnly)
{
    Recordset join;
    join.Open("SELECT Visit.Id, Person.Name FROM Visit, Person WHERE Visit.Id <> Person.Id", conn);
    join.SetField("Name", "x");
    EXPECT_EQ(ErrorOf([&] { join.Update(); }), errors::NotAllowed);
    // Update was refused but the edit is still pending, so it is dropped explicitly.
    join.CancelUpdate();
    Recordset noKey;
    // Visit is keyed by RowId, which this SELECT leaves out, so there is no key to delete by.
    noKey.Open("SELECT Id, Name FROM Visit", conn);
    EXPECT_EQ(ErrorOf([&] { noKey.Delete(); }), errors::NotAllowed);
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 3);
}

TEST_P(RecordsetTest, FailNthCallCoversOpenUpdateAndDelete)
{
    Recordset rs;
    {
        // The injected failure is confined to this block; the Open after it succeeds on the same
        // object.
        testing::FailNthCall fail(1);
        EXPECT_EQ(ErrorOf([&] { rs.Open("SELECT * FROM Visit ORDER BY Id", conn); }), core::errors::Unspecified);
        EXPECT_FALSE(rs.IsOpen());
    }
    rs.Open("SELECT * FROM Visit ORDER BY Id", conn);
    {
        testing::FailNthCall fail(1);
        // SetField changes only the copy, so the first database call, the one that fails, is the
        // one made by Update.
        rs.SetField("Name", "x");
        EXPECT_EQ(ErrorOf([&] { rs.Update(); }), core::errors::Unspecified);
        rs.CancelUpdate();
        EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), 0); // only the first call fails
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit WHERE Name = ?", {"x"}).ToLong(), 0);
    // The Delete after the failed Update went through and removed A1, leaving two visits.
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 2);
}

TEST(InMemoryRecordset, DeclaredFieldsRowsNavigationAndFilter)
{
    Recordset rs;
    rs.AppendField("Badge", FieldType::Text);
    rs.AppendField("Count", FieldType::Integer);
    rs.AppendField("Day", FieldType::Date);
    rs.Open();
    EXPECT_TRUE(rs.Bof() && rs.Eof());
    for (int i = 1; i <= 3; ++i) {
        rs.AddNew();
        rs.SetField("badge", QString("B%1").arg(i));
        // The text is converted to the field's type: "30" reads back as the integer 30.
        rs.SetField("Count", QString::number(i * 10));
        rs.SetField("Day", QDate(2024, 1, i));
        rs.Update();
    }
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.Field("Count"), core::Value(qint64(30))); // the new row is current
    // An Integer field holds 16 bits, so 70000 is refused as soon as it is set, not at Update.
    EXPECT_EQ(ErrorOf([&] { rs.SetField("Count", 70000); }), core::errors::Overflow);
    // Counts 20 and 30 pass, which puts the set on B2. Once B2 is deleted the next visible row is
    // B3, and clearing the filter shows B1 and B3.
    rs.SetFilter([](const Recordset::Row &r) { return r["Count"].ToLong() >= 20; });
    EXPECT_EQ(rs.Field("Badge"), core::Value("B2"));
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(rs.Field("Badge"), core::Value("B3"));
    rs.ClearFilter();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.ValueAt(0, 2), core::Value(QDate(2024, 1, 1)));
    // Declared fields have no query behind them that could be run again.
    EXPECT_EQ(ErrorOf([&] { rs.Requery(); }), errors::NotAllowed);
    rs.Close();
    rs.Open(); // the declared fields stay for the next use
    EXPECT_EQ(rs.FieldCount(), 3);
    EXPECT_EQ(rs.RecordCount(), 0);
}

TEST(InMemoryRecordset, RecordCount16Overflows)
{
    Recordset rs;
    rs.AppendField("N", FieldType::Long);
    rs.Open();
    // Rows may be added with no field set. 32768 of them is one more than a 16-bit count can give,
    // and deleting one brings the count to exactly 32767.
    for (int i = 0; i < 32768; ++i) {
        rs.AddNew();
        rs.Update();
    }
    EXPECT_EQ(ErrorOf([&] { rs.RecordCount16(); }), core::errors::Overflow);
    rs.MoveLast();
    rs.Delete();
    EXPECT_EQ(rs.RecordCount16(), 32767);
}

} // namespace
} // namespace db
