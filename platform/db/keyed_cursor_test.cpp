/*
 * Runs KeyedCursor against a small Person table and checks where each move lands, what narrowing
 * shows and how writes leave the position. The fixture fills the table and opens the cursor, which
 * then stands past the last row, so a test that needs a row moves first. Some tests change the
 * table through a second connection, to show that the cursor reads afresh at each move and refuses
 * to overwrite a row that has changed.
 */
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/testing/engine_fixture.h"

namespace db {
namespace {

using core::testing::ErrorOf;
using testing::Column;

// A table keyed by a text column, as the visitors' is, with three rows.
class KeyedCursorTest : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so this one has to stop by
        // itself before it uses the connection.
        if (IsSkipped())
            return;
        CreateTable("Person", {{"Id", Column::Text}, {"Name", Column::Text}, {"Team", Column::Text}}, "Id");
        // Inserted out of key order and with mixed letter case: the expected order is A1, b2, C3,
        // while a comparison by character code would put b2 last.
        for (const auto &[id, name, team] : {std::tuple{"b2", "Bob", "x"}, {"A1", "Ann", "y"}, {"C3", "Cy", "x"}})
            conn.Execute("INSERT INTO Person (Id, Name, Team) VALUES (?, ?, ?)", {id, name, team});
        cursor.Open(conn, "Person", {"Id", "Name", "Team"}, "Id");
    }
    QString Shown() const { return cursor.Field("Id").ToString(); }

    KeyedCursor cursor;
};
CALVANE_BOTH_ENGINES(KeyedCursorTest);

TEST_P(KeyedCursorTest, MovesAsARecordsetDoesFromPastTheEnd)
{
    // Opened past the end: Next raises, Prev goes to the last row.
    EXPECT_TRUE(cursor.Eof());
    EXPECT_FALSE(cursor.Bof());
    EXPECT_EQ(ErrorOf([&] { cursor.MoveNext(); }), errors::NoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { cursor.Field("Id"); }), errors::NoCurrentRecord);
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "C3");
    // Text keys in the order the database compares them, any letter case.
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "b2");
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "A1");
    cursor.MovePrevious();
    EXPECT_TRUE(cursor.Bof());
    EXPECT_FALSE(cursor.Eof());
    EXPECT_EQ(ErrorOf([&] { cursor.MovePrevious(); }), errors::NoCurrentRecord);
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "A1");
    cursor.MoveLast();
    // The field is found although its name is spelled in another letter case than the column's.
    EXPECT_EQ(cursor.Field("name"), core::Value("Cy"));
    cursor.MoveNext();
    EXPECT_TRUE(cursor.Eof());
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "C3");
    cursor.MoveFirst();
    EXPECT_EQ(Shown(), "A1");
}

TEST_P(KeyedCursorTest, ListsTheFirstValuesInKeyOrderWithoutMoving)
{
    cursor.MoveFirst();
    EXPECT_EQ(cursor.FirstValues("Name", 2), (std::vector<core::Value>{"Ann", "Bob"}));
    // A count above the number of rows gives just the rows there are, three here.
    EXPECT_EQ(cursor.FirstValues("Id", 10), (std::vector<core::Value>{"A1", "b2", "C3"}));
    EXPECT_EQ(Shown(), "A1");
}

TEST_P(KeyedCursorTest, AnEmptyTableIsBofAndEofAtOnce)
{
    conn.Execute("DELETE FROM Person");
    // Each move gets a cursor of its own, so that it starts from the freshly opened state.
    // MoveNext is left out of the list because it raises from there.
    for (const auto move : {&KeyedCursor::MoveFirst, &KeyedCursor::MoveLast, &KeyedCursor::MovePrevious}) {
        KeyedCursor empty;
        empty.Open(conn, "Person", {"Id", "Name"}, "Id");
        (empty.*move)();
        EXPECT_TRUE(empty.Bof());
        EXPECT_TRUE(empty.Eof());
        EXPECT_EQ(ErrorOf([&] { empty.MoveNext(); }), errors::NoCurrentRecord);
        EXPECT_EQ(ErrorOf([&] { empty.MovePrevious(); }), errors::NoCurrentRecord);
    }
}

TEST_P(KeyedCursorTest, NarrowsToOneValueAndWidensAgain)
{
    // "X" matches the stored "x", which leaves b2 and C3 in the browse.
    cursor.Narrow("Team", "X");
    EXPECT_EQ(Shown(), "b2");
    EXPECT_EQ(cursor.FirstValues("Name", 5), (std::vector<core::Value>{"Bob", "Cy"}));
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "C3");
    cursor.MoveNext();
    EXPECT_TRUE(cursor.Eof());
    // Replaces the narrowing by Team, and again matches in another letter case.
    cursor.Narrow("Id", "c3");
    EXPECT_EQ(Shown(), "C3");
    // Widening reads nothing, so the row stays C3, and the step back then reaches b2 and A1 of the
    // whole table.
    cursor.Widen();
    EXPECT_EQ(Shown(), "C3");
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "b2");
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "A1");
    // No row matches, so the cursor is at both ends at once; after Widen it counts as past the
    // last row, from which a step back finds C3.
    cursor.Narrow("Id", "none");
    EXPECT_TRUE(cursor.Bof() && cursor.Eof());
    cursor.Widen();
    EXPECT_TRUE(cursor.Eof());
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "C3");
}

TEST_P(KeyedCursorTest, EachMoveSeesRowsAnotherDeskAddedOrDeleted)
{
    Connection other;
    other.Open(connectionString);
    cursor.MoveFirst();
    // A5 falls between A1, the row stood on, and b2, which goes next: the following moves must
    // give A5 and then C3.
    other.Execute("INSERT INTO Person (Id, Name) VALUES (?, ?)", {"A5", "Ava"});
    other.Execute("DELETE FROM Person WHERE Id = ?", {"b2"});
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "A5");
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "C3");
    other.Execute("INSERT INTO Person (Id, Name) VALUES (?, ?)", {"D4", "Dee"});
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "D4");
    // The row stood on, gone meanwhile: the step back goes on from its key.
    other.Execute("DELETE FROM Person WHERE Id = ?", {"D4"});
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "C3");
}

TEST_P(KeyedCursorTest, WritesTheRowStoodOnByKey)
{
    cursor.MoveFirst();
    cursor.UpdateCurrent({{"Name", "Anne"}});
    EXPECT_EQ(conn.ExecuteScalar("SELECT Name FROM Person WHERE Id = 'A1'"), core::Value("Anne"));

    cursor.Add({{"Id", "B1"}, {"Name", "Bea"}});
    EXPECT_EQ(Shown(), "B1");
    // B1 sorts just before b2, so this shows that the move goes on from the new row's key.
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "b2");

    cursor.DeleteCurrent();
    EXPECT_EQ(ErrorOf([&] { cursor.Field("Id"); }), errors::NoCurrentRecord);
    // A deleted row is a position of its own, neither end of the table, and the next move steps
    // from its key.
    EXPECT_FALSE(cursor.Bof() || cursor.Eof());
    cursor.MoveNext();
    EXPECT_EQ(Shown(), "C3");
    EXPECT_TRUE(conn.ExecuteScalar("SELECT 1 FROM Person WHERE Id = 'b2'").IsNull());

    // A row another desk changed since it was read is not overwritten, and
    // no edit stays pending.
    Connection other;
    other.Open(connectionString);
    other.Execute("UPDATE Person SET Name = 'Cyd' WHERE Id = 'C3'");
    // The cursor still holds "Cy" as the original name while the table has "Cyd", so the update
    // finds no row to change.
    EXPECT_EQ(ErrorOf([&] { cursor.UpdateCurrent({{"Name", "Cy2"}}); }), errors::RowChanged);
    EXPECT_EQ(cursor.Field("Name"), core::Value("Cy"));
    // The key A1 is taken, so the insert must fail; the test asks for some error without fixing
    // its number.
    EXPECT_NE(ErrorOf([&] { cursor.Add({{"Id", "A1"}, {"Name", "Twin"}}); }), 0);
    // The failed Add has left the cursor on C3, and with b2 deleted the row before it is B1.
    cursor.MovePrevious();
    EXPECT_EQ(Shown(), "B1");
}

} // namespace
} // namespace db
