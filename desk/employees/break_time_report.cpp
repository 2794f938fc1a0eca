#include "desk/employees/break_time_report.h"

namespace desk {

namespace {

struct ReportColumn {
    const char *head;
    const char *caption;
    const char *box;
    const char *field;
    const char *format;
    int left;
    int width;
};

constexpr ReportColumn Columns[] = {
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

report::Design BreakTimeDate()
{
    using Kind = report::Section::Kind;
    const QString title = QStringLiteral("Employee Registration  Report");
    report::Design design(title);
    design.AddSection(Kind::ReportHeader, QStringLiteral("ReportHeader"), 0);
    report::Section &header = design.AddSection(Kind::PageHeader, QStringLiteral("PageHeader"), 1320);
    header.AddLabel(QStringLiteral("lblTitle"), title, {3600, 60, 4500, 420}).SetFont(14, true);
    header.AddLabel(QStringLiteral("lblPrintedBy"), QStringLiteral("Printed By: Date"), {3600, 500, 4500, 240});
    header.AddLabel(QStringLiteral("lblPage"), QStringLiteral("Page:"), {10200, 60, 600, 240});
    header.AddLabel(QStringLiteral("lblPageNo"), QStringLiteral("%p"), {10800, 60, 600, 240});
    header.AddLabel(QStringLiteral("lblPrintDate"), QStringLiteral("Print Date:"), {120, 60, 900, 240});
    header.AddLabel(QStringLiteral("lblPrintDateValue"), QStringLiteral("%d %T"), {1020, 60, 2400, 240});
    header.AddLine(QStringLiteral("Line1"), {120, 840, 11280, 0});
    for (const ReportColumn &c : Columns)
        header.AddLabel(QLatin1String(c.head), QLatin1String(c.caption), {c.left, 930, c.width, 240});
    header.AddLine(QStringLiteral("Line2"), {120, 1230, 11280, 0});

    report::Section &detail = design.AddSection(Kind::Detail, QStringLiteral("Details"), 300);
    for (const ReportColumn &c : Columns)
        // A value too long for its column wraps and makes the row taller.
        detail.AddTextBox(QLatin1String(c.box), {c.left, 30, c.width, 240}).SetCanGrow(true);
    design.AddSection(Kind::PageFooter, QStringLiteral("PageFooter"), 0);
    design.AddSection(Kind::ReportFooter, QStringLiteral("ReportFooter"), 0);

    for (const ReportColumn &c : Columns)
        design.TextBox(QLatin1String(c.box))
            .SetDataField(QLatin1String(c.field))
            .SetDataFormat(QLatin1String(c.format));
    return design;
}

} // namespace desk
