/*
 * Prepares and shows a report of visits that began before a given day. OpenOverstay fills a
 * recordset and narrows it by date, and ShowOverstay feeds that recordset to the layout from
 * TriggeringDesign and previews it. The recordset therefore has to be opened first and stay alive
 * while the preview is up. One column table supplies both the heads and the bound boxes, which
 * keeps the two in step.
 */
#include "desk/shell/overstay_report.h"

#include "desk/common/report_frame.h"
#include "desk/records/visit_records.h"

#include "platform/db/recordset.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"

namespace desk {

namespace {

// Column heads of the page header and the detail text boxes under them,
// bound as the login binds them before each show.
constexpr LineColumn Columns[] = {
    {"lblid", "Identification #", "txtid", 165, 165, 1290, "id", ""},
    {"Label5", "Badge #", "txtBadgeNo", 1500, 1500, 945, "Badge", ""},
    {"lblname", "Name", "txtname", 2490, 2490, 2850, "name", ""},
    {"lblCompany", "Company", "txtcompany", 5385, 5385, 2880, "company", ""},
    {"lblContact", "Contact #", "Txtcontact", 8340, 8346, 1110, "contact", ""},
    {"lbldate", "Date In", "txtdateIn", 9495, 9501, 975, "datein", "dd/MM/yyyy"},
    {"lbltime", "Time In", "txttimeIn", 10515, 10521, 840, "timein", "h:nn AM/PM"},
};

} // namespace

report::Design TriggeringDesign()
{
    report::Design design = NewReportDesign(
        QStringLiteral("Triggering Report"),
        {{QStringLiteral("Section4"), QStringLiteral("Section2"), QStringLiteral("Section1"),
          QStringLiteral("Section3"), QStringLiteral("Section5")},
         1020,
         405,
         15});
    // Sections are found by name, so the names used here must match those in the list above.
    // Section2 takes the heads and Section1 the bound boxes.
    report::Section &header = design.Sections(QStringLiteral("Section2"));
    AddHeaderText(header,
                  {QStringLiteral("lblreporttitle"), QStringLiteral("Triggering Report"), {4425, 60, 2850, 420}, 14});
    AddDateAndPage(header, {QStringLiteral("Date:"),
                            150,
                            {165, 540},
                            {720, 1000},
                            {1740, 1400},
                            {10230, 580},
                            {10830, 500},
                            false,
                            {QStringLiteral("Label2"), QStringLiteral("Label3"), QStringLiteral("Label4"),
                             QStringLiteral("lblpage"), QStringLiteral("Label1")}});
    header.AddLine(QStringLiteral("Line1"), {150, 540, 11175, 0});
    // A value too long for its column wraps and makes the row taller.
    AddColumns(header, design.Sections(QStringLiteral("Section1")), LineColumns(Columns, {630, 240, 90, 210}), {});
    header.AddLine(QStringLiteral("Line2"), {150, 945, 11160, 0});
    return design;
}

void OpenOverstay(db::Recordset &rs, db::Connection &connection, const QDate &today)
{
    records::OpenVisitsWithVisitors(rs, connection);
    // The day is captured by value because the filter outlives this call. A row without a date is
    // dropped before ToDate is reached, and the comparison is strict: with today at 10 March, a
    // visit of 9 March stays and one of 10 March goes.
    rs.SetFilter([today](const db::Recordset::Row &row) {
        const core::Value &day = row[QStringLiteral("DATEIN")];
        return !day.IsNull() && day.ToDate() < today;
    });
}

void ShowOverstay(const db::Recordset &rs, QWidget *owner)
{
    // The design is given only the address of this source, so the source is declared first and
    // outlives it. Both are locals, which works because the preview is modal and over when
    // ShowPreview returns.
    report::RecordsetSource source(rs);
    report::Design design = TriggeringDesign();
    design.SetDataSource(&source);
    report::ShowPreview(design, owner);
}

} // namespace desk
