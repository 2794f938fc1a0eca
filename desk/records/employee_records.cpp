/*
 * Reads and writes the employees and removes their tracking rows in EmpRegistration. The reads
 * hand back a cursor, a list or an optional that is empty when no employee matches. Insert, update
 * and delete each run through db::SavedOrLookedUp with a second function that tells from the
 * stored rows whether the change arrived; for insert and update that is EmployeeHolds, which must
 * turn values into column values exactly as the writes do.
 */
#include "desk/records/employee_records.h"

#include "desk/base/own_transaction.h"
#include "desk/base/text_column.h"
#include "desk/records/stored_row.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

void OpenEmployeeList(db::KeyedCursor &rows, db::Connection &connection)
{
    // Closing first lets the same cursor be opened again to refresh a list.
    if (rows.IsOpen())
        rows.Close();
    // EmployeeOf reads these eight columns by name, so one taken out here would be missing there.
    rows.Open(connection, QStringLiteral("Employee"),
              {QStringLiteral("empNo"), QStringLiteral("empName"), QStringLiteral("empBadge"),
               QStringLiteral("empDept"), QStringLiteral("empEmail"), QStringLiteral("empHP"),
               QStringLiteral("empPhone"), QStringLiteral("empVehicleNo")},
              QStringLiteral("empNo"));
}

void OpenEveryEmployee(db::Recordset &rs, db::Connection &connection)
{
    // There is no ORDER BY, so callers cannot count on an order of the rows.
    rs.Open(QStringLiteral("SELECT * FROM Employee"), {}, connection, db::CursorType::ForwardOnly,
            db::LockType::ReadOnly);
}

// Reads the row the cursor stands on, so it must be on one. The values fill the record by
// position: a field added to or moved in EmployeeRecord needs the same change here.
EmployeeRecord EmployeeOf(const db::KeyedCursor &rows)
{
    const auto text = [&rows](const char *column) { return rows.Field(QLatin1String(column)).ToString(); };
    return EmployeeRecord{text("empNo"),    text("empName"), text("empBadge"), text("empDept"),
                          text("empEmail"), text("empHP"),   text("empPhone"), text("empVehicleNo")};
}

bool EmployeeExists(db::Connection &connection, const QString &empNo)
{
    // A row matched by = cannot have a Null number, so a Null answer means that there is no such
    // employee.
    return !connection.ExecuteScalar(QStringLiteral("SELECT empNo FROM Employee WHERE empNo = ?"), {empNo}).IsNull();
}

// Keeps two cases apart that a single scalar would merge: nullopt when no employee has the number,
// and a Null value when there is one without a name.
std::optional<core::Value> EmployeeName(db::Connection &connection, const QString &empNo)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT empName FROM Employee WHERE empNo = ?"), {empNo}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return rs.Field(0);
}

// The numbers come as stored and ascending, unlike EmployeeNumbersHighestFirst, which trims them.
QStringList EmployeeNumbers(db::Connection &connection)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT empNo FROM Employee ORDER BY empNo"), {}, connection, db::CursorType::ForwardOnly,
            db::LockType::ReadOnly);
    QStringList numbers;
    for (qint64 row = 0; row < rs.RecordCount(); ++row)
        numbers << rs.ValueAt(row, 0).ToString();
    return numbers;
}

namespace {

// An empty box or cell is stored as an empty text, not as Null.
core::Value Text(const QString &text) { return text.isNull() ? core::Value(QLatin1String("")) : core::Value(text); }

} // namespace

bool EmployeeHolds(db::Connection &connection, const EmployeeRecord &e)
{
    // The values go through Text as in the insert, so a box left empty is compared with the empty
    // text that was stored and not with Null.
    const auto text = [](const char *column, const QString &value) {
        return ColumnValue{QLatin1String(column), db::FieldType::Text, Text(value)};
    };
    return RowHolds(connection, QStringLiteral("Employee"),
                    {text("empNo", e.empNo), text("empName", e.empName), text("empBadge", e.empBadge),
                     text("empDept", e.empDept), text("empEmail", e.empEmail), text("empHP", e.empHP),
                     text("empPhone", e.empPhone), text("empVehicleNo", e.empVehicleNo)});
}

// The profile window's saves are a single change each: one whose outcome
// was lost is looked up (db::SavedOrLookedUp). In the sheet import's
// transaction a lost answer fails the transaction, which its commit answers.
void InsertEmployee(db::Connection &connection, const EmployeeRecord &e)
{
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("INSERT INTO Employee (empNo, empName, empBadge, empDept, empEmail, "
                                              "empHP, empPhone, empVehicleNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                               {Text(e.empNo), Text(e.empName), Text(e.empBadge), Text(e.empDept), Text(e.empEmail),
                                Text(e.empHP), Text(e.empPhone), Text(e.empVehicleNo)});
            return true;
        },
        [&] { return EmployeeHolds(connection, e); }, QStringLiteral("employee"), true);
}

bool UpdateEmployee(db::Connection &connection, const EmployeeRecord &e)
{
    return db::SavedOrLookedUp(
        [&] {
            // The seven new values come first and the number that finds the row last, in the order
            // of the question marks. The number itself is never changed, and false means that no
            // employee has it.
            return connection.Execute(
                       QStringLiteral("UPDATE Employee SET empName = ?, empBadge = ?, empDept = ?, empEmail = ?, "
                                      "empHP = ?, empPhone = ?, empVehicleNo = ? WHERE empNo = ?"),
                       {Text(e.empName), Text(e.empBadge), Text(e.empDept), Text(e.empEmail), Text(e.empHP),
                        Text(e.empPhone), Text(e.empVehicleNo), e.empNo}) > 0;
        },
        [&] { return EmployeeHolds(connection, e); }, QStringLiteral("employee"), true);
}

bool HasTrackingRows(db::Connection &connection, const QString &empNo)
{
    // One row is enough for a yes; the ERID itself is not used.
    return !connection.ExecuteScalar(QStringLiteral("SELECT ERID FROM EmpRegistration WHERE empNo = ?"), {empNo})
                .IsNull();
}

bool DeleteEmployee(db::Connection &connection, const QString &empNo, bool withTracking)
{
    const auto remove = [&] {
        OwnTransaction transaction(connection);
        // With no such employee the function leaves before the commit and before the tracking rows
        // are touched, so these stay even when withTracking is set.
        if (connection.Execute(QStringLiteral("DELETE FROM Employee WHERE empNo = ?"), {empNo}) == 0)
            return false;
        // Deleted before the commit, so that employee and tracking rows go together or both stay.
        if (withTracking)
            connection.Execute(QStringLiteral("DELETE FROM EmpRegistration WHERE empNo = ?"), {empNo});
        transaction.Commit();
        return true;
    };
    // A delete whose outcome was lost is looked up: the employee gone, and
    // the tracking rows with him when they were to go.
    const auto gone = [&] {
        // Tracking rows that were meant to stay do not count against the delete.
        return connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM Employee WHERE empNo = ?"), {empNo}).IsNull() &&
               (!withTracking || !HasTrackingRows(connection, empNo));
    };
    return db::SavedOrLookedUp(remove, gone, QStringLiteral("employee"), true);
}

QStringList EmployeeNumbersHighestFirst(db::Connection &connection)
{
    // The numbers are text and sort as text: in descending order 9 comes before 10 unless they are
    // padded to one width.
    return TrimmedTextColumn(connection, QStringLiteral("SELECT DISTINCT empNo FROM Employee ORDER BY empNo DESC"));
}

// Name and department are trimmed here, unlike in EmployeeName and FindEmployeeContact, which give
// the stored text.
std::optional<EmployeeNameAndDepartment> FindEmployeeNameAndDepartment(db::Connection &connection,
                                                                       const QString &employeeNumber)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT empName, empDept FROM Employee WHERE empNo = ?"), {employeeNumber}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return EmployeeNameAndDepartment{core::Trim(rs.Field(0).ToString()), core::Trim(rs.Field(1).ToString())};
}

QStringList EmployeeNames(db::Connection &connection)
{
    // Sorted by number and not by name, in the same order as EmployeeNumbers; equal names are all
    // listed.
    return TextColumn(connection, QStringLiteral("SELECT empName FROM Employee ORDER BY empNo"));
}

// Searches by name, which several employees may share; the first row the database returns is then
// the answer, as the query sets no order.
std::optional<EmployeeContact> FindEmployeeContact(db::Connection &connection, const QString &name)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT empDept, empEmail, empHP FROM Employee WHERE empName = ?"), {name}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return EmployeeContact{rs.Field(0).ToString(), rs.Field(1).ToString(), rs.Field(2).ToString()};
}

} // namespace desk::records
