/*
 * Puts known rows in the test database and reads the Master table back as text that tests can
 * compare. LogInClerk and AddVisitors write through the row builders, while MasterRows queries
 * through DbConnection, so it shows what is stored at that moment.
 */
#include "desk/visitors/visitor_test_people.h"

#include "desk/base/session.h"
#include "desk/testing/rows.h"

#include "platform/db/recordset.h"

namespace desk::visitors::testing {

void LogInClerk()
{
    desk::testing::PasswordsRow(QStringLiteral("CLERK"), 2, QStringLiteral("x")).Insert();
    // Sets the session's user directly; no login window or password check runs here.
    CurrentSession().CurrentUserId = QStringLiteral("CLERK");
}

void AddVisitors(bool brunoComplete)
{
    desk::testing::MasterRow(Alice, QStringLiteral("Alice Sample"))
        .Set("Company", "Sample Trading")
        .Set("contact", "555-0101")
        .Insert();
    desk::testing::Row bruno = desk::testing::MasterRow(Bruno, QStringLiteral("Bruno Example"));
    // Bruno's row is held in a variable because these two fields are optional, and is inserted
    // once either way.
    if (brunoComplete)
        bruno.Set("Company", "Example Works").Set("contact", "555-0202");
    bruno.Insert();
    desk::testing::MasterRow(Chen, QStringLiteral("Chen Third"))
        .Set("Company", "Third Co")
        .Set("contact", "555-0303")
        .Insert();
}

QStringList MasterRows()
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM Master ORDER BY Id"), DbConnection());
    QStringList rows;
    // Alice reads "800101015001|Alice Sample|Sample Trading|555-0101"; empty text still keeps its
    // separator.
    for (; !rs.Eof(); rs.MoveNext())
        rows << QStringList{rs.Field("Id").ToString(), rs.Field("Name").ToString(), rs.Field("Company").ToString(),
                            rs.Field("contact").ToString()}
                    .join(u'|');
    return rows;
}

} // namespace desk::visitors::testing
