#pragma once

// The statements on EmpRegistration of the break windows, the time clock
// import and the employee registration report: one row for each time an
// employee goes out and comes back, a break (tracking code "1") or an exit
// permit ("2"). A row is created open (time in Null) and closed once. Every
// value is a parameter.

#include "platform/core/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
}

namespace desk::records {

inline const QString BreakCode = QStringLiteral("1");
inline const QString ExitPermitCode = QStringLiteral("2");

struct TrackingRow {
    qint64 erid = 0;
    QString trackingCode;
    core::Value timeOut; // a time, or Null
    core::Value timeIn;
    core::Value timeLate; // text, or Null
    core::Value purpose;
    core::Value approveBy;
};

// The employee's first break row of the day (the lowest ERID).
std::optional<TrackingRow> FirstBreak(db::Connection &connection, const QString &empNo, const QDate &day);
// The employee's row of the code with the highest ERID of the day; any code
// when code is "".
std::optional<TrackingRow> LatestRow(db::Connection &connection, const QString &empNo, const QDate &day,
                                     const QString &code);

// Adds an open row. Outside a transaction, each change here whose answer
// was lost is looked up in its row: done when the server kept it.
void InsertTimeOut(db::Connection &connection, const QString &empNo, const QDate &day, const QTime &timeOut,
                   const QString &code, const core::Value &keyedBy, const core::Value &purpose = {},
                   const core::Value &approveBy = {});

// Closes a row: its time in, who keyed it and its lateness (left as it is
// when Null). The exit permit form also rewrites purpose and approver.
void CompleteRow(db::Connection &connection, qint64 erid, const QTime &timeIn, const QString &keyedBy,
                 const core::Value &timeLate);
void CompleteExitPermit(db::Connection &connection, qint64 erid, const QTime &timeIn, const QString &keyedBy,
                        const QString &purpose, const QString &approveBy);

// Every row of the employee's day, in ERID order.
std::vector<TrackingRow> DayRows(db::Connection &connection, const QString &empNo, const QDate &day);

// Opens rs on the rows of the day, by time out (latest time in first), with
// the columns the registration grid shows under its own headings.
void OpenRegistrationsOfDay(db::Recordset &rs, db::Connection &connection, const QDate &day);

// --- The employee registration report ---

// The fields the rows can be narrowed by, as the option list names them.
enum class ReportField { EmployeeNumber, Name, TrackingType };

// The values offered for a field: distinct, trimmed, without blanks, in the
// database's ascending order.
QStringList ReportFieldValues(db::Connection &connection, ReportField field);

struct ValueRange {
    ReportField field;
    QString from;
    QString to;
};

// Opens the rows of the days from first to last, both included, with the
// employee's name (empty when the employee is gone) and the tracking
// description (rows of an unknown code are left out), ordered by day.
void OpenBreakTimeRows(db::Recordset &rs, db::Connection &connection, const QDate &first, const QDate &last,
                       const std::optional<ValueRange> &range);

} // namespace desk::records
