#pragma once

// The employee registration report: the break and exit-permit rows of a
// range of days, optionally narrowed to a range of employee numbers, names
// or tracking descriptions, printed by the design "BreakTimeDate".

#include "platform/core/value.h"
#include "platform/report/design.h"

#include <QDate>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
class Recordset;
}

namespace desk {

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

// The report design with its nine detail bindings.
report::Design BreakTimeDate();

} // namespace desk
