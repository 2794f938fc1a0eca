/*
 * Runs ColumnHolds on the test database, first for what counts as a match, then for the names it
 * must refuse. The value travels as a parameter and the names become part of the statement, so
 * each side gets its own hostile input. The refusals are checked by the error raised and by no
 * database call having been tried.
 */
#include "desk/records/named_table_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"

namespace desk::testing {
namespace {

using core::testing::ErrorOf;

class NamedTableRecordsTest : public DeskTest {
protected:
    NamedTableRecordsTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(NamedTableRecordsTest, AValueIsFoundAsTextInAnyCaseAndNeverBecomesSql)
{
    MasterRow("800101015555", "Tan").Insert();
    BadgeRow("V01", "Visitor").Insert();
    EXPECT_TRUE(records::ColumnHolds(DbConnection(), "Master", "Id", "800101015555"));
    EXPECT_TRUE(records::ColumnHolds(DbConnection(), "master", "name", "TAN"));
    EXPECT_TRUE(records::ColumnHolds(DbConnection(), "Badge", "Badge_No", "v01"));
    EXPECT_FALSE(records::ColumnHolds(DbConnection(), "Master", "Id", "800101015556"));
    // Bound as a parameter, this is one odd text that no Id equals; pasted between quotes it would
    // make the condition true for every row.
    EXPECT_FALSE(records::ColumnHolds(DbConnection(), "Master", "Id", "x' OR '1'='1"));
    EXPECT_FALSE(records::ColumnHolds(DbConnection(), "Master", "Id", ""));
}

TEST_F(NamedTableRecordsTest, ANameThatIsNotAPlainIdentifierIsRefusedBeforeAnyStatement)
{
    MasterRow("800101015555").Insert();
    for (const char *name :
         {"Master; DELETE FROM Master", "Master--", "", "Master WHERE 1=1 OR Id", "1Master", "Master.Id", "[Master]"}) {
        // Set after the insert and anew for each name, so Fired() tells whether either look-up got
        // as far as a database call.
        db::testing::FailNthCall anyStatement(1);
        EXPECT_EQ(ErrorOf([&] { records::ColumnHolds(DbConnection(), name, "Id", "1"); }),
                  core::errors::InvalidProcedureCall)
            << name;
        EXPECT_EQ(ErrorOf([&] { records::ColumnHolds(DbConnection(), "Master", name, "1"); }),
                  core::errors::InvalidProcedureCall)
            << name;
        EXPECT_FALSE(anyStatement.Fired()) << name;
    }
    EXPECT_EQ(DbConnection().ExecuteScalar("SELECT COUNT(*) FROM Master").ToLong(), 1);
}

} // namespace
} // namespace desk::testing
