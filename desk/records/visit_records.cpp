/*
 * Holds read queries on current and finished visits and on the visitor categories. In most of them
 * the caller owns the recordset and the function opens it on the connection given, choosing
 * columns, order and cursor; two answer directly with a value or a list. Nothing is kept between
 * calls.
 */
#include "desk/records/visit_records.h"

#include "desk/base/text_column.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

void OpenRegistrations(db::Recordset &rs, db::Connection &connection)
{
    rs.Open(QStringLiteral("SELECT * FROM Registration ORDER BY Id"), {}, connection, db::CursorType::Keyset,
            db::LockType::Optimistic);
}

bool AnyVisitOnSite(db::Connection &connection)
{
    // Without a row the scalar is Null. Selecting the constant 1 instead of a column keeps a Null
    // stored in a row from being taken for an empty table.
    return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Registration LIMIT 1")).IsNull();
}

void OpenVisitsWithVisitors(db::Recordset &rs, db::Connection &connection)
{
    // The inner join leaves out a registration whose Id has no row in Master, so this can give
    // fewer rows than OpenRegistrations.
    rs.Open(QStringLiteral("SELECT Registration.Id, Registration.Purpose, Registration.DATEIN, Registration.timein, "
                           "Registration.KeyedBy, Registration.Carno, Registration.Dept, Registration.Badge, "
                           "Master.Name, Master.Company, Master.contact "
                           "FROM Registration INNER JOIN Master ON Master.Id = Registration.Id "
                           "ORDER BY Master.Id"),
            {}, connection);
}

// A number without a registration, or without a Master row, opens an empty recordset, so the
// caller has to check for the end before reading fields.
void OpenSecurityPassData(db::Recordset &rs, db::Connection &connection, const QString &idNumber)
{
    rs.Open(QStringLiteral("SELECT Master.Name, Master.Company, Registration.Id AS ID, Registration.Badge, "
                           "Registration.DATEIN AS DateIn, Registration.timein AS TimeIn, Registration.Purpose, "
                           "Registration.Person, Registration.Remark "
                           "FROM Registration INNER JOIN Master ON Registration.Id = Master.Id "
                           "WHERE Registration.Id = ?"),
            {idNumber}, connection, db::CursorType::Keyset, db::LockType::Optimistic);
}

// Keeps a category stored twice as two items, whereas OpenVisitorCategories below removes repeats
// with DISTINCT.
QStringList VisitorCategories(db::Connection &connection)
{
    return TextColumn(connection,
                      QStringLiteral("SELECT Visitor_Category FROM preVisitorCategory ORDER BY Visitor_Category"));
}

void OpenVisitorCategories(db::Recordset &rs, db::Connection &connection)
{
    rs.Open(QStringLiteral("SELECT DISTINCT Visitor_Category FROM preVisitorCategory ORDER BY Visitor_Category"), {},
            connection, db::CursorType::Static, db::LockType::ReadOnly);
}

void OpenVisitsBetween(db::Recordset &rs, db::Connection &connection, bool finished, const QDate &from, const QDate &to)
{
    // A table name cannot be a bound parameter, so it is put into the text, from two fixed names;
    // the dates are bound. BETWEEN includes both ends, so equal dates give that one day, and a
    // from later than to gives no rows. Finished visits too are chosen by the day they came in,
    // not the day they left.
    rs.Open(QStringLiteral("SELECT * FROM %1 WHERE DateIn BETWEEN ? AND ? ORDER BY DateIn, TimeIn")
                .arg(finished ? QStringLiteral("RegistrationOut") : QStringLiteral("Registration")),
            {from, to}, connection, db::CursorType::Keyset, db::LockType::Optimistic);
}

} // namespace desk::records
