/*
 * Reads and writes the EmpRegistration rows that hold an employee's breaks and exit permits, and
 * opens the recordsets that list and report them. A row begins in InsertTimeOut without a timein
 * and is closed later by CompleteRow or CompleteExitPermit, which address it by the ERID that
 * FirstBreak, LatestRow or DayRows returned. The three writes run through db::SavedOrLookedUp,
 * with RowHolds checking for the written values. The report side takes both the offered values and
 * the filtered column from the one table in ColumnsOf, so that list and filter stay in agreement.
 */
#include "desk/records/tracking_records.h"

#include "desk/records/stored_row.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

struct FieldColumns {
    const char *values; // the statement that offers the values
    const char *column; // the column the range applies to
};

// The enumerator's number is the index into the array, so the entries must stand in the order of
// ReportField, and a new enumerator needs an entry at its own position.
const FieldColumns &ColumnsOf(ReportField field)
{
    static const FieldColumns columns[] = {
        {"SELECT DISTINCT Employee.empNo FROM Employee INNER JOIN EmpRegistration "
         "ON Employee.empNo = EmpRegistration.empNo ORDER BY Employee.empNo",
         "EmpRegistration.empNo"},
        {"SELECT DISTINCT Employee.empName FROM Employee INNER JOIN EmpRegistration "
         "ON Employee.empNo = EmpRegistration.empNo ORDER BY Employee.empName",
         "Employee.empName"},
        {"SELECT DISTINCT TrackingDesc FROM Tracking WHERE TrackingCode IN "
         "(SELECT trackingCode FROM EmpRegistration) ORDER BY TrackingDesc",
         "Tracking.TrackingDesc"},
    };
    return columns[int(field)];
}

// FirstOf and DayRows read these columns by position, from ERID at 0 to approveBy at 6, so a
// change of order here must be made in both. The trailing space separates the table name from the
// WHERE that callers append.
const QString RowColumns = QStringLiteral("SELECT ERID, trackingCode, timeOUT, timein, timelate, Purpose, approveBy "
                                          "FROM EmpRegistration ");

// Which row counts as first is decided by the ORDER BY in the caller's statement; later rows are
// ignored.
std::optional<TrackingRow> FirstOf(db::Connection &connection, const QString &sql, const db::Params &params)
{
    db::Recordset rs;
    rs.Open(sql, params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return TrackingRow{rs.Field(0).ToLong(), rs.Field(1).ToString(), rs.Field(2), rs.Field(3), rs.Field(4), rs.Field(5),
                       rs.Field(6)};
}

// The record's word in the message of a lost outcome not looked up.
const QString TrackingWord = QStringLiteral("break or exit permit");

} // namespace

// Ascending ERID makes this the break with the lowest key: of breaks 12 and 15 on one day it gives
// 12, where LatestRow gives 15.
std::optional<TrackingRow> FirstBreak(db::Connection &connection, const QString &empNo, const QDate &day)
{
    return FirstOf(connection,
                   RowColumns + QStringLiteral("WHERE empNo = ? AND Date = ? AND trackingCode = ? ORDER BY ERID"),
                   {empNo, day, BreakCode});
}

std::optional<TrackingRow> LatestRow(db::Connection &connection, const QString &empNo, const QDate &day,
                                     const QString &code)
{
    // An empty code means a row of whatever code, so the condition is left out instead of being
    // compared with an empty text.
    if (code.isEmpty())
        return FirstOf(connection, RowColumns + QStringLiteral("WHERE empNo = ? AND Date = ? ORDER BY ERID DESC"),
                       {empNo, day});
    return FirstOf(connection,
                   RowColumns + QStringLiteral("WHERE empNo = ? AND Date = ? AND trackingCode = ? ORDER BY ERID DESC"),
                   {empNo, day, code});
}

// The break windows' saves are a single change each: one whose outcome was
// lost is looked up in the row it writes (db::SavedOrLookedUp). In the time
// clock's transaction a lost answer fails the transaction, which its commit
// answers.
void InsertTimeOut(db::Connection &connection, const QString &empNo, const QDate &day, const QTime &timeOut,
                   const QString &code, const core::Value &keyedBy, const core::Value &purpose,
                   const core::Value &approveBy)
{
    // The insert is the whole save, so reaching its end is success. The last argument is the same
    // true, the result to give when the lookup finds the row.
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("INSERT INTO EmpRegistration (empNo, Date, timeOUT, KeyedBy, "
                                              "trackingCode, Purpose, approveBy) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               {empNo, day, timeOut, keyedBy, code, purpose, approveBy});
            return true;
        },
        // The window adds a row only when the day has no open one like it.
        [&] {
            // The insert sets no timein, so the lookup asks for a Null one. A row with the same
            // time out that has already been completed is therefore not taken for the new one.
            // This relies on RowHolds comparing Null as equal to Null.
            return RowHolds(connection, QStringLiteral("EmpRegistration"),
                            {{QStringLiteral("empNo"), db::FieldType::Text, empNo},
                             {QStringLiteral("Date"), db::FieldType::Date, day},
                             {QStringLiteral("timeOUT"), db::FieldType::Time, timeOut},
                             {QStringLiteral("timein"), db::FieldType::Time, core::Value()},
                             {QStringLiteral("KeyedBy"), db::FieldType::Text, keyedBy},
                             {QStringLiteral("trackingCode"), db::FieldType::Text, code},
                             {QStringLiteral("Purpose"), db::FieldType::Text, purpose},
                             {QStringLiteral("approveBy"), db::FieldType::Text, approveBy}});
        },
        TrackingWord, true);
}

void CompleteRow(db::Connection &connection, qint64 erid, const QTime &timeIn, const QString &keyedBy,
                 const core::Value &timeLate)
{
    // The values the update is about to write, gathered first so that the lookup checks the same
    // ones. ERID ties the check to this row, since another row could hold the same time and
    // KeyedBy.
    std::vector<ColumnValue> closed{{QStringLiteral("ERID"), db::FieldType::Long, erid},
                                    {QStringLiteral("timein"), db::FieldType::Time, timeIn},
                                    {QStringLiteral("KeyedBy"), db::FieldType::Text, keyedBy}};
    // A Null timeLate leaves the stored timelate as it is. The lookup must then not ask for the
    // column, because a value already there would make a successful update look lost.
    if (!timeLate.IsNull())
        closed.push_back({QStringLiteral("timelate"), db::FieldType::Text, timeLate});
    db::SavedOrLookedUp(
        [&] {
            if (timeLate.IsNull())
                connection.Execute(QStringLiteral("UPDATE EmpRegistration SET timein = ?, KeyedBy = ? WHERE ERID = ?"),
                                   {timeIn, keyedBy, erid});
            else
                connection.Execute(
                    QStringLiteral("UPDATE EmpRegistration SET timein = ?, KeyedBy = ?, timelate = ? WHERE ERID = ?"),
                    {timeIn, keyedBy, timeLate, erid});
            return true;
        },
        [&] { return RowHolds(connection, QStringLiteral("EmpRegistration"), closed); }, TrackingWord, true);
}

// Unlike CompleteRow, this overwrites Purpose and approveBy with what is passed in and leaves
// timelate alone, so the lookup covers those two columns and not timelate.
void CompleteExitPermit(db::Connection &connection, qint64 erid, const QTime &timeIn, const QString &keyedBy,
                        const QString &purpose, const QString &approveBy)
{
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("UPDATE EmpRegistration SET timein = ?, KeyedBy = ?, Purpose = ?, "
                                              "approveBy = ? WHERE ERID = ?"),
                               {timeIn, keyedBy, purpose, approveBy, erid});
            return true;
        },
        [&] {
            return RowHolds(connection, QStringLiteral("EmpRegistration"),
                            {{QStringLiteral("ERID"), db::FieldType::Long, erid},
                             {QStringLiteral("timein"), db::FieldType::Time, timeIn},
                             {QStringLiteral("KeyedBy"), db::FieldType::Text, keyedBy},
                             {QStringLiteral("Purpose"), db::FieldType::Text, purpose},
                             {QStringLiteral("approveBy"), db::FieldType::Text, approveBy}});
        },
        TrackingWord, true);
}

// The same day and employee as LatestRow without a code, but all the rows and in ascending ERID. A
// day without rows gives an empty vector.
std::vector<TrackingRow> DayRows(db::Connection &connection, const QString &empNo, const QDate &day)
{
    db::Recordset rs;
    rs.Open(RowColumns + QStringLiteral("WHERE empNo = ? AND Date = ? ORDER BY ERID"), {empNo, day}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    std::vector<TrackingRow> rows;
    for (qint64 row = 0; row < rs.RecordCount(); ++row)
        rows.push_back(TrackingRow{rs.ValueAt(row, 0).ToLong(), rs.ValueAt(row, 1).ToString(), rs.ValueAt(row, 2),
                                   rs.ValueAt(row, 3), rs.ValueAt(row, 4), rs.ValueAt(row, 5), rs.ValueAt(row, 6)});
    return rows;
}

// The caller owns rs and reads it after the return. The aliases are the field names it finds
// there, so renaming one changes what readers must ask for. Rows with the same timeOUT run from
// the latest timein to the earliest.
void OpenRegistrationsOfDay(db::Recordset &rs, db::Connection &connection, const QDate &day)
{
    rs.Open(QStringLiteral("SELECT Date AS DateOut, empNo AS EmployeeNo, timeOUT AS TimeOut, timein AS TimeIn, "
                           "timelate AS TimeLate, trackingCode AS TrackingCode, Purpose, approveBy AS ApproveBy "
                           "FROM EmpRegistration WHERE Date = ? ORDER BY timeOUT, timein DESC"),
            {day}, connection, db::CursorType::Static, db::LockType::ReadOnly);
}

QStringList ReportFieldValues(db::Connection &connection, ReportField field)
{
    db::Recordset rs;
    rs.Open(QLatin1String(ColumnsOf(field).values), {}, connection, db::CursorType::ForwardOnly,
            db::LockType::ReadOnly);
    QStringList values;
    for (qint64 row = 0; row < rs.RecordCount(); ++row) {
        const QString value = core::Trim(rs.ValueAt(row, 0).ToString());
        // DISTINCT compares the stored texts, so "A1" and "A1 " arrive as two values and become
        // equal only after trimming; the second is dropped here. Blank values are left out, and
        // the order of the statement is kept.
        if (!value.isEmpty() && !values.contains(value))
            values << value;
    }
    return values;
}

void OpenBreakTimeRows(db::Recordset &rs, db::Connection &connection, const QDate &first, const QDate &last,
                       const std::optional<ValueRange> &range)
{
    QString sql = QStringLiteral("SELECT EmpRegistration.*, Employee.empName, Tracking.trackingDesc "
                                 "FROM (EmpRegistration INNER JOIN Tracking "
                                 "ON EmpRegistration.trackingCode = Tracking.TrackingCode) "
                                 "LEFT JOIN Employee ON EmpRegistration.empNo = Employee.empNo "
                                 "WHERE EmpRegistration.Date BETWEEN ? AND ?");
    db::Params params{first, last};
    if (range) {
        // The column name comes from the fixed table in ColumnsOf and can be put into the text;
        // the bounds are bound as parameters. They follow the dates in placeholder order: 5 to 9
        // January with "A" to "C" binds 5 January, 9 January, "A", "C".
        sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(QLatin1String(ColumnsOf(range->field).column));
        params.push_back(range->from);
        params.push_back(range->to);
    }
    // Added last because the range condition has to precede it. Rows of the same date have no
    // fixed order among themselves.
    sql += QStringLiteral(" ORDER BY EmpRegistration.Date");
    rs.Open(sql, params, connection, db::CursorType::Static, db::LockType::ReadOnly);
}

} // namespace desk::records
