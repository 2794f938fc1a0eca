/*
 * Checks the desk's count, existence and delete queries against a database that each test fills
 * with its own rows through DbConnection. Results are read from the return value or, after a
 * delete, with Count. Error paths use a pair of scoped objects: a script of the message boxes to
 * expect and, where a database fault is wanted, a FailNthCall that makes one call fail. Both are
 * set up after the rows are inserted, so the inserts are not among the calls counted.
 */
#include "desk/common/lookups.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"

namespace {

using desk::DbConnection;
using desk::testing::InjectedFailureBox;

class LookupsTest : public desk::testing::DeskTest {
protected:
    LookupsTest() : DeskTest(Start::OpenTables) {}
    // Stores one master row and its item lines, numbered from 1. With out false the declaration is
    // open and so a candidate for deletion. Date and time are the same for all, so only IDId tells
    // two declarations of one number apart.
    void AddDeclaration(int idId, const QString &idNo, bool out, int lines)
    {
        DbConnection().Execute("INSERT INTO ItemDeclaration_Master (IDId, IDNo, FlagOut, DateIn, TimeIn) "
                               "VALUES (?, ?, ?, '2026-01-05', '08:00:00')",
                               {idId, idNo, out});
        for (int line = 1; line <= lines; ++line)
            DbConnection().Execute("INSERT INTO ItemDeclaration_Details (IDId, LineNo, Qty) VALUES (?, ?, 1)",
                                   {idId, line});
    }
    // Asks the connection directly instead of calling CountQueryRows, so a check does not rest on
    // the code being tested.
    long Count(const QString &sql, const db::Params &params = {})
    {
        return DbConnection().ExecuteScalar(sql, params).ToLong();
    }
};

TEST_F(LookupsTest, CountQueryRowsCountsRowsAndTakesParameters)
{
    EXPECT_EQ(desk::CountQueryRows("SELECT * FROM Master"), 0);
    DbConnection().Execute("INSERT INTO Master (Id, Name) VALUES ('800101015555', 'Tan')");
    EXPECT_EQ(desk::CountQueryRows("SELECT * FROM Master"), 1);
    // The apostrophe would end a quoted literal if the value were pasted into the statement; as a
    // parameter it simply matches no row.
    EXPECT_EQ(desk::CountQueryRows("SELECT * FROM Master WHERE Name = ?", {"O'Neil"}), 0);
    EXPECT_THROW(desk::CountQueryRows("SELECT * FROM NoSuchTable"), core::RuntimeError);
}

TEST_F(LookupsTest, CountQueryRowsCountsPastSixteenBits)
{
    // Rows made by the query itself, on either engine.
    const QString numbers =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n";
    // 32767 is the largest signed 16-bit number, 32768 the first beyond it, and 70000 also exceeds
    // the unsigned limit of 65535. The recursion starts at 1 and stops at the parameter, so it
    // yields exactly that many rows.
    for (const int rows : {32767, 32768, 70000})
        EXPECT_EQ(desk::CountQueryRows(numbers, {rows}), rows) << rows;
}

TEST_F(LookupsTest, ExistenceChecksCompareAsTextAndIgnoreCase)
{
    DbConnection().Execute("INSERT INTO Master (Id, Name) VALUES ('800101015555', 'Tan')");
    DbConnection().Execute("INSERT INTO preVisitorCategory (Visitor_Category, TrainingFlag) VALUES ('VIP', 0)");
    EXPECT_TRUE(desk::RecordExists("800101015555", "Master", "Id"));
    EXPECT_TRUE(desk::RecordExists("tan", "Master", "Name"));
    EXPECT_FALSE(desk::RecordExists("800101015556", "Master", "Id"));
    EXPECT_FALSE(desk::RecordExists("x' OR '1'='1", "Master", "Id")); // a value never becomes SQL
    EXPECT_TRUE(desk::DistinctValueExists("Master", "Id", "800101015555"));
    EXPECT_FALSE(desk::DistinctValueExists("Master", "Id", ""));
    EXPECT_TRUE(desk::VisitorCategoryExists("vip"));
    EXPECT_FALSE(desk::VisitorCategoryExists("VISITOR"));
}

TEST_F(LookupsTest, ExistenceChecksReportErrorsAndAnswerFalse)
{
    DbConnection().Execute("INSERT INTO Master (Id, Name) VALUES ('800101015555', 'Tan')");
    {
        forms::testing::ScriptedMessageBoxes failed({InjectedFailureBox()});
        // The row asked for does exist, so the false below can only come from the trapped error.
        db::testing::FailNthCall fail(1);
        EXPECT_FALSE(desk::RecordExists("800101015555", "Master", "Id"));
    }
    // A table or column name that is not a plain identifier is refused, as
    // an error of the call.
    {
        forms::testing::ScriptedMessageBoxes refused(
            {desk::testing::ErrorBox(5, "Invalid procedure call or argument")});
        EXPECT_FALSE(desk::RecordExists("1", "Master; DELETE FROM Master", "Id"));
    }
    // Still one row: the DELETE carried in the table name never ran.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Master"), 1);
}

TEST_F(LookupsTest, ShowIcPhotoEnabledReadsTheReaderRow)
{
    EXPECT_FALSE(desk::ShowIcPhotoEnabled());
    DbConnection().Execute("INSERT INTO preDeviceSetup (DeviceType, DeviceActivation, COMPort, ShowICFoto) "
                           "VALUES ('Quendel(PLV22K)', 1, 'USB', 1)");
    EXPECT_TRUE(desk::ShowIcPhotoEnabled());
    // The row stays and only its flag changes, so the next false comes from the flag, unlike the
    // first one, which comes from the empty table.
    DbConnection().Execute("UPDATE preDeviceSetup SET ShowICFoto = 0");
    EXPECT_FALSE(desk::ShowIcPhotoEnabled());
}

TEST_F(LookupsTest, DeletePendingItemDeclarationRemovesOneOpenDeclarationWithItsLines)
{
    // Has the lowest IDId of the number, so a delete that ignored FlagOut would take this one
    // instead of 2.
    AddDeclaration(1, "800101015555", true, 2); // closed: stays
    AddDeclaration(2, "800101015555", false, 2);
    AddDeclaration(3, "800101015555", false, 1);
    AddDeclaration(4, "900101015555", false, 1); // another visitor
    desk::DeletePendingItemDeclaration("800101015555");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Master"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Master WHERE IDId = 3"), 1); // the lowest IDId goes
    // Lines go with their declaration and with nothing else.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Details d WHERE NOT EXISTS "
                    "(SELECT 1 FROM ItemDeclaration_Master m WHERE m.IDId = d.IDId)"),
              0);
    // Of the 2 + 2 + 1 + 1 = 6 lines, the two of declaration 2 are gone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Details"), 4);

    desk::DeletePendingItemDeclaration("700101015555"); // none open: nothing happens
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Master"), 3);
    // A Null number names no declaration, not even one stored without a number.
    AddDeclaration(5, "", false, 1);
    // Null turned into text would equal the empty IDNo of declaration 5 and delete it.
    desk::DeletePendingItemDeclaration(core::Value());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Master WHERE IDId = 5"), 1);
}

TEST_F(LookupsTest, DeletePendingItemDeclarationLeavesNothingHalfDone)
{
    AddDeclaration(2, "800101015555", false, 2);
    // Calls: begin, the lookup, the two deletes, commit.
    for (int n = 1; n <= 5; ++n) {
        forms::testing::ScriptedMessageBoxes errors({InjectedFailureBox()});
        {
            // Lives in its own block so that the fault is gone before Count queries the same
            // connection.
            db::testing::FailNthCall fail(n);
            desk::DeletePendingItemDeclaration("800101015555");
            // Had the delete made fewer than n calls, no fault would have occurred and the
            // declaration would be gone, leaving later passes nothing to test.
            ASSERT_TRUE(fail.Fired()) << n;
        }
        // The hardest passes are 4 and 5: the master row is already deleted when the fault comes,
        // so only a rollback can bring it back.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Master"), 1) << n;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Details"), 2) << n;
    }
    // Without a fault the same call succeeds, which shows that the failed passes left no
    // transaction in the way.
    desk::DeletePendingItemDeclaration("800101015555");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ItemDeclaration_Details"), 0);
}

} // namespace
