/*
 * Builds the layout of a printed table with nine columns under a page header. One table of columns
 * supplies the captions in the header and the bound values in the detail row, so both stay
 * aligned. The function adds the title and date lines first, then the columns between two rules,
 * and returns the design without a data source, which the caller sets.
 */
#include "desk/employees/break_time_report.h"

#include "desk/common/report_frame.h"

namespace desk {

namespace {

// Each column starts 60 after the previous one ends: Date runs from 120 to 120 + 1080 = 1200, and
// the next starts at 1260. The last ends at 10500 + 900 = 11400, so widening one column means
// moving those after it.
constexpr LineColumn Columns[] = {
    {"lblDate", "Date", "txtDate", 120, 120, 1080, "Date", "dd/MM/yyyy"},
    {"lblEmpNo", "Emp. No", "txtEmpNo", 1260, 1260, 1020, "empNo", ""},
    {"lblEmpName", "Name", "txtEmpName", 2340, 2340, 2100, "empName", ""},
    {"lblTimeOut", "Time Out", "txtTimeOut", 4500, 4500, 900, "TimeOut", "h:nn AM/PM"},
    {"lblTimeIn", "Time In", "txtTimeIn", 5460, 5460, 900, "TimeIn", "h:nn AM/PM"},
    {"lblLate", "Late", "txtLate", 6420, 6420, 1080, "timeLate", ""},
    {"lblPurpose", "Purpose", "txtPurpose", 7560, 7560, 1680, "purpose", ""},
    {"lblTracking", "TrackingType", "txtTracking", 9300, 9300, 1140, "trackingDesc", ""},
    {"lblKeyedBy", "Keyed By", "txtKeyedby", 10500, 10500, 900, "KeyedBy", ""},
};

} // namespace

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
    // A value too long for its column wraps and makes the row taller.
    AddColumns(header, design.Sections(KindSections.details), LineColumns(Columns, {930, 240, 30, 240}), {});
    // The two rules enclose the captions, and both end at 120 + 11280 = 11400, the right edge of
    // the last column.
    header.AddLine(QStringLiteral("Line2"), {120, 1230, 11280, 0});
    return design;
}

} // namespace desk
