/*
 * Checks which SELECTs yield a table to write back to, and when a write-back plan is refused. The
 * SingleTable cases pair a statement with the expected table, where an empty name means that its
 * rows cannot be tied to one table. The PlanWriteBack test covers the key lookup and both
 * refusals, without any database.
 */
#include "platform/db/writeback.h"

#include <gtest/gtest.h>

namespace db {
namespace {

struct TableCase {
    const char *sql;
    const char *table;
};

class SingleTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(SingleTable, FindsTheTableOfPlainSelectsOnly)
{
    EXPECT_EQ(SingleTableOf(QString::fromUtf8(GetParam().sql)), QString::fromUtf8(GetParam().table));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleTable,
    ::testing::Values(TableCase{"SELECT * FROM Registration", "Registration"},
                      TableCase{"select Id, Name from Master where Id = ? order by Id", "Master"},
                      TableCase{"SELECT *\nFROM Passwords\nWHERE user_id = ? AND user_level IN (1, 2)", "Passwords"},
                      TableCase{"SELECT * FROM Registration, Master WHERE Master.Id = Registration.Id", ""},
                      TableCase{"SELECT * FROM Registration INNER JOIN Master ON Master.Id = Registration.Id", ""},
                      TableCase{"SELECT DISTINCT Id FROM Master", ""},
                      TableCase{"SELECT Id, count(*) FROM Master GROUP BY Id", ""},
                      TableCase{"SELECT * FROM Master WHERE Id IN (SELECT Id FROM Registration)", ""}));

TEST(PlanWriteBack, NeedsTheKeyAmongTheFields)
{
    const std::vector<QString> names{"Id", "Name", "RowId"};
    // The key rowid finds RowId at index 2, whatever the letter case.
    EXPECT_EQ(PlanWriteBack("Registration", names, {"rowid"}).keys, std::vector<int>{2});
    EXPECT_FALSE(PlanWriteBack("Registration", {"Id", "Name"}, {"RowId"}).refusal.isEmpty());
    EXPECT_FALSE(PlanWriteBack("", names, {}).refusal.isEmpty());
    // Having no primary key is not a refusal: the plan then matches the whole row.
    EXPECT_TRUE(PlanWriteBack("preDeviceSetup", names, {}).refusal.isEmpty());
}

} // namespace
} // namespace db
