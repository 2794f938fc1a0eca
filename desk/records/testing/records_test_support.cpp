/*
 * Adds rows to the declaration and release tables, reads tables back as text and drives a write
 * through one failing database call after another. All of it works on DbConnection(), so rows
 * added here are the ones the tested code sees. DeclarationTables and ReleaseTables fit the tables
 * argument of EveryStepFailsCleanly, which compares their text before and after a failure.
 */
#include "desk/records/testing/records_test_support.h"

#include "desk/testing/boxes.h"
#include "desk/testing/rows.h"

#include "desk/base/session.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

#include <gtest/gtest.h>

namespace desk::testing {

namespace {

const QDate Monday(2026, 1, 5);

} // namespace

QString QueryPlan(const QString &query)
{
    db::Recordset plan;
    plan.Open("EXPLAIN QUERY PLAN " + query, DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QString text;
    // SQLite puts the readable description of a step in the last column of the plan; the columns
    // before it are numbers.
    for (; !plan.Eof(); plan.MoveNext())
        text += plan.Field(plan.FieldCount() - 1).ToString() + '\n';
    return text;
}

qint64 AddDeclaration(const QString &idNumber, bool out, const QDate &day, const QString &company, const QString &name)
{
    ItemDeclarationMasterRow(idNumber, out).Set("DateIn", day).Set("Company", company).Set("Name", name).Insert();
    // The highest IDId is the row just inserted as long as keys ascend and nothing else inserts in
    // between.
    return DbConnection().ExecuteScalar("SELECT max(IDId) FROM ItemDeclaration_Master").ToLong();
}

void AddDeclaredLine(qint64 declaration, int line, bool takenOut)
{
    Row row = ItemDeclarationDetailsRow(declaration, line)
                  .Set("Model", QStringLiteral("M%1").arg(line))
                  .Set("Description", QStringLiteral("D%1").arg(line));
    if (takenOut)
        row.Set("ItemDateOut", Monday).Set("ItemTimeOut", QTime(17, 0));
    row.Insert();
}

qint64 AddRelease(const QString &bearer, const QString &employee, const QDate &day)
{
    PropertyReleaseMasterRow(bearer, employee, day).Insert();
    return DbConnection().ExecuteScalar("SELECT max(PRId) FROM PropertyRelease_Master").ToLong();
}

void AddReleasedLine(qint64 release, int line, bool returnable, bool returned)
{
    Row row = PropertyReleaseDetailsRow(release, line, returnable);
    if (returned)
        row.Set("PRReturnDate", Monday).Set("PRReturnTime", QTime(16, 0));
    row.Insert();
}

QStringList Column(const QString &sql)
{
    db::Recordset rs;
    rs.Open(sql, DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QStringList values;
    for (; !rs.Eof(); rs.MoveNext())
        values << rs.Field(0).ToString();
    return values;
}

QStringList DeclarationTables()
{
    return TableRows("ItemDeclaration_Master", "IDId") + TableRows("ItemDeclaration_Details", "IDId, LineNo");
}

QStringList ReleaseTables()
{
    return TableRows("PropertyRelease_Master", "PRId") + TableRows("PropertyRelease_Details", "PRId, LineNo");
}

void EveryStepFailsCleanly(const std::function<QStringList()> &tables, const std::function<void()> &write,
                           const BoxesOfAWrite &boxes)
{
    const QStringList before = tables();
    const QString errorBox = InjectedFailureBox().text;
    // The loop has no upper bound: it ends at the first n beyond the calls the write makes. A
    // write of four calls runs five times, and only the fifth run goes through.
    for (int n = 1;; ++n) {
        // Made anew in each run, so the texts compared below belong to this run alone.
        AnsweredBoxes shown;
        db::testing::FailNthCall fail(n);
        const long error = core::testing::ErrorOf(write);
        if (!fail.Fired()) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(shown.texts, boxes.before + boxes.afterSuccess);
            return;
        }
        // A window's handler shows the box and swallows the error, leaving 0; a records module
        // lets it reach ErrorOf.
        EXPECT_EQ(error, boxes.failureShown ? 0 : core::errors::Unspecified) << n;
        EXPECT_EQ(shown.texts, boxes.before + (boxes.failureShown ? QStringList{errorBox} : QStringList())) << n;
        EXPECT_EQ(tables(), before) << "failure at call " << n;
    }
}

} // namespace desk::testing
