#include "overstay_report.h"

#include "common/report_frame.h"

#include "db/recordset.h"
#include "report/preview.h"
#include "report/recordset_source.h"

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
    report::Design design = NewReportDesign(
        QStringLiteral("Triggering Report"),
        {{QStringLiteral("Section4"), QStringLiteral("Section2"), QStringLiteral("Section1"),
          QStringLiteral("Section3"), QStringLiteral("Section5")},
         1020,
         405,
         15});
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
    std::vector<ReportColumn> columns;
    for (const Column &c : Columns)
        columns.push_back({QLatin1String(c.head),
                           QLatin1String(c.headCaption),
                           {c.left, 630, c.width, 240},
                           QLatin1String(c.box),
                           {c.boxLeft, 90, c.width, 210}});
    AddColumns(header, design.Sections(QStringLiteral("Section1")), columns, {});
    header.AddLine(QStringLiteral("Line2"), {150, 945, 11160, 0});

    // The bindings are set at run time, as the login does before each show.
    for (const Column &c : Columns)
        design.TextBox(QLatin1String(c.box))
            .SetDataField(QLatin1String(c.field))
            .SetDataFormat(QLatin1String(c.format));
    return design;
}

void OpenOverstay(db::Recordset &rs, db::Connection &connection, const QDate &today)
{
    rs.Open(QStringLiteral("SELECT Registration.Id, Registration.Purpose, Registration.DATEIN, Registration.timein, "
                           "Registration.KeyedBy, Registration.Carno, Registration.Dept, Registration.Badge, "
                           "Master.Name, Master.Company, Master.contact "
                           "FROM Registration INNER JOIN Master ON Master.Id = Registration.Id "
                           "ORDER BY Master.Id"),
            {}, connection);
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
