#include "break_time_report.h"

#include "common/report_frame.h"

#include "core/text.h"
#include "db/connection.h"
#include "db/recordset.h"

namespace desk {

namespace {

struct FieldColumns {
    const char *values; // the statement that offers the values
    const char *column; // the column the range applies to
};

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

struct BreakColumn {
    const char *head;
    const char *caption;
    const char *box;
    const char *field;
    const char *format;
    int left;
    int width;
};

constexpr BreakColumn Columns[] = {
    {"lblDate", "Date", "txtDate", "Date", "dd/MM/yyyy", 120, 1080},
    {"lblEmpNo", "Emp. No", "txtEmpNo", "empNo", "", 1260, 1020},
    {"lblEmpName", "Name", "txtEmpName", "empName", "", 2340, 2100},
    {"lblTimeOut", "Time Out", "txtTimeOut", "TimeOut", "h:nn AM/PM", 4500, 900},
    {"lblTimeIn", "Time In", "txtTimeIn", "TimeIn", "h:nn AM/PM", 5460, 900},
    {"lblLate", "Late", "txtLate", "timeLate", "", 6420, 1080},
    {"lblPurpose", "Purpose", "txtPurpose", "purpose", "", 7560, 1680},
    {"lblTracking", "TrackingType", "txtTracking", "trackingDesc", "", 9300, 1140},
    {"lblKeyedBy", "Keyed By", "txtKeyedby", "KeyedBy", "", 10500, 900},
};

} // namespace

QStringList ReportFieldValues(db::Connection &connection, ReportField field)
{
    db::Recordset rs;
    rs.Open(QLatin1String(ColumnsOf(field).values), {}, connection, db::CursorType::ForwardOnly,
            db::LockType::ReadOnly);
    QStringList values;
    for (qint64 row = 0; row < rs.RecordCount(); ++row) {
        const QString value = core::Trim(rs.ValueAt(row, 0).toString());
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
        sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(QLatin1String(ColumnsOf(range->field).column));
        params.push_back(range->from);
        params.push_back(range->to);
    }
    sql += QStringLiteral(" ORDER BY EmpRegistration.Date");
    rs.Open(sql, params, connection, db::CursorType::Static, db::LockType::ReadOnly);
}

report::Design BreakTimeDate()
{
    const QString title = QStringLiteral("Employee Registration  Report");
    report::Design design = NewReportDesign(title, {KindSections, 1320, 300});
    report::Section &header = design.Sections(KindSections.pageHeader);
    AddHeaderText(header, {QStringLiteral("lblTitle"), title, {3600, 60, 4500, 420}, 14});
    AddHeaderText(header, {QStringLiteral("lblPrintedBy"),
                           QStringLiteral("Printed By: Date"),
                           {3600, 500, 4500, 240},
                           ReportRegular,
                           false});
    AddDateAndPage(header, {QStringLiteral("Print Date:"),
                            60,
                            {120, 900},
                            {1020, 2400},
                            {},
                            {10200, 600},
                            {10800, 600},
                            false,
                            {QStringLiteral("lblPrintDate"),
                             QStringLiteral("lblPrintDateValue"),
                             {},
                             QStringLiteral("lblPage"),
                             QStringLiteral("lblPageNo")}});
    header.AddLine(QStringLiteral("Line1"), {120, 840, 11280, 0});
    std::vector<ReportColumn> columns;
    for (const BreakColumn &c : Columns)
        columns.push_back({QLatin1String(c.head),
                           QLatin1String(c.caption),
                           {c.left, 930, c.width, 240},
                           QLatin1String(c.box),
                           {c.left, 30, c.width, 240}});
    AddColumns(header, design.Sections(KindSections.details), columns, {});
    header.AddLine(QStringLiteral("Line2"), {120, 1230, 11280, 0});

    for (const BreakColumn &c : Columns)
        design.TextBox(QLatin1String(c.box))
            .SetDataField(QLatin1String(c.field))
            .SetDataFormat(QLatin1String(c.format));
    return design;
}

} // namespace desk
