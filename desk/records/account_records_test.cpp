/*
 * Checks HasRight against accounts whose two flags are set opposite ways, against a user id
 * without a row, and again after a flag is cleared in the table.
 */
#include "desk/records/account_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/db/connection.h"

namespace desk::testing {
namespace {

class AccountRecordsTest : public DeskTest {
protected:
    AccountRecordsTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(AccountRecordsTest, EachRightIsItsOwnFlagOfTheAccountNamedInAnyCase)
{
    // With opposite flags on the two accounts, reading the wrong column, or one column for both
    // rights, would fail.
    PasswordsRow("EDITOR", 2, core::Value()).Set("usrModify", true).Set("usrDelete", false).Insert();
    PasswordsRow("REMOVER", 2, core::Value()).Set("usrModify", false).Set("usrDelete", true).Insert();
    const struct {
        const char *user;
        bool modify;
        bool remove;
    } cases[] = {
        {"EDITOR", true, false},
        {"remover", false, true}, // the id compares as the database compares text
        {"NOBODY", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(records::HasRight(DbConnection(), c.user, records::AccountRight::Modify), c.modify) << c.user;
        EXPECT_EQ(records::HasRight(DbConnection(), c.user, records::AccountRight::Delete), c.remove) << c.user;
    }
    // Read afresh: a right taken away applies at the next call.
    DbConnection().Execute("UPDATE Passwords SET usrModify = 0 WHERE user_id = 'EDITOR'");
    // The same call gave true in the loop above, so an answer remembered from then would fail
    // here.
    EXPECT_FALSE(records::HasRight(DbConnection(), "EDITOR", records::AccountRight::Modify));
}

} // namespace
} // namespace desk::testing
