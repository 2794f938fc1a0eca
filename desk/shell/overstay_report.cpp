#include "desk/shell/overstay_report.h"

#include "desk/records/visit_records.h"

#include "platform/db/recordset.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"

namespace desk {

namespace {

struct Column {
    const char *head;
    const char *headCaption;
    int left;
    const char *box;
    int boxLeft;
    int width;
    const char *field;
    const char *format;
};

// Column heads of the page header and the detail text boxes under them.
constexpr Column Columns[] = {
    {"lblid", "Identification #", 165, "txtid", 165, 1290, "id", ""},
    {"Label5", "Badge #", 1500, "txtBadgeNo", 1500, 945, "Badge", ""},
    {"lblname", "Name", 2490, "txtname", 2490, 2850, "name", ""},
    {"lblCompany", "Company", 5385, "txtcompany", 5385, 2880, "company", ""},
    {"lblContact", "Contact #", 8340, "Txtcontact", 8346, 1110, "contact", ""},
    {"lbldate", "Date In", 9495, "txtdateIn", 9501, 975, "datein", "dd/MM/yyyy"},
    {"lbltime", "Time In", 10515, "txttimeIn", 10521, 840, "timein", "h:nn AM/PM"},
};

} // namespace

report::Design TriggeringDesign()
{
    using Kind = report::Section::Kind;
    report::Design design(QStringLiteral("Triggering Report"));
    design.AddSection(Kind::ReportHeader, QStringLiteral("Section4"), 15);

    report::Section &header = design.AddSection(Kind::PageHeader, QStringLiteral("Section2"), 1020);
    header.AddLabel(QStringLiteral("lblreporttitle"), QStringLiteral("Triggering Report"), {4425, 60, 2850, 420})
        .SetFont(14, true);
    header.AddLabel(QStringLiteral("Label2"), QStringLiteral("Date:"), {165, 150, 540, 240});
    header.AddLabel(QStringLiteral("Label3"), QStringLiteral("%d"), {720, 150, 1000, 240});
    header.AddLabel(QStringLiteral("Label4"), QStringLiteral("%T"), {1740, 150, 1400, 240});
    header.AddLabel(QStringLiteral("lblpage"), QStringLiteral("Page:"), {10230, 150, 580, 240});
    header.AddLabel(QStringLiteral("Label1"), QStringLiteral("%p"), {10830, 150, 500, 240});
    header.AddLine(QStringLiteral("Line1"), {150, 540, 11175, 0});
    for (const Column &c : Columns)
        header.AddLabel(QLatin1String(c.head), QLatin1String(c.headCaption), {c.left, 630, c.width, 240});
    header.AddLine(QStringLiteral("Line2"), {150, 945, 11160, 0});

    report::Section &detail = design.AddSection(Kind::Detail, QStringLiteral("Section1"), 405);
    for (const Column &c : Columns)
        // A value too long for its column wraps and makes the row taller.
        detail.AddTextBox(QLatin1String(c.box), {c.boxLeft, 90, c.width, 210}).SetCanGrow(true);

    design.AddSection(Kind::PageFooter, QStringLiteral("Section3"), 0);
    design.AddSection(Kind::ReportFooter, QStringLiteral("Section5"), 0);

    // The bindings are set at run time, as the login does before each show.
    for (const Column &c : Columns)
        design.TextBox(QLatin1String(c.box))
            .SetDataField(QLatin1String(c.field))
            .SetDataFormat(QLatin1String(c.format));
    return design;
}

void OpenOverstay(db::Recordset &rs, db::Connection &connection, const QDate &today)
{
    registration::OpenVisitsWithVisitors(rs, connection);
    rs.SetFilter([today](const db::Recordset::Row &row) {
        const core::Value &day = row[QStringLiteral("DATEIN")];
        return !day.isNull() && day.toDate() < today;
    });
}

void ShowOverstay(const db::Recordset &rs, QWidget *owner)
{
    report::RecordsetSource source(rs);
    report::Design design = TriggeringDesign();
    design.SetDataSource(&source);
    report::ShowPreview(design, owner);
}

} // namespace desk
