#include "test_support.h"

namespace report::testing {

Design ListingDesign()
{
    using Kind = Section::Kind;
    Design d(QStringLiteral("Triggering Report"));
    d.AddSection(Kind::ReportHeader, QStringLiteral("Section4"), 15);
    Section &header = d.AddSection(Kind::PageHeader, QStringLiteral("Section2"), 1020);
    header.AddLabel(QStringLiteral("lblreporttitle"), QStringLiteral("Triggering Report"), {4425, 60, 2850, 420})
        .SetFont(14.25, true)
        .SetAlign(Align::Center);
    header.AddLabel(QStringLiteral("Label2"), QStringLiteral("Date:"), {165, 150, 555, 195});
    header.AddLabel(QStringLiteral("Label3"), QStringLiteral("%d"), {720, 150, 1000, 195});
    header.AddLabel(QStringLiteral("Label4"), QStringLiteral("%T"), {1740, 150, 1200, 195});
    header.AddLabel(QStringLiteral("lblpage"), QStringLiteral("Page:"), {10230, 150, 600, 195});
    header.AddLabel(QStringLiteral("Label1"), QStringLiteral("%p of %P"), {10830, 150, 600, 195});
    header.AddLine(QStringLiteral("Line1"), {150, 540, 11175, 0});
    header.AddLabel(QStringLiteral("lblid"), QStringLiteral("Identification #"), {165, 630, 1290, 195});
    header.AddLabel(QStringLiteral("lblname"), QStringLiteral("Name"), {2490, 630, 2850, 195});
    header.AddLine(QStringLiteral("Line2"), {150, 945, 11160, 0});
    Section &detail = d.AddSection(Kind::Detail, QStringLiteral("Details"), 405);
    detail.AddTextBox(QStringLiteral("txtid"), {165, 90, 1290, 210});
    detail.AddTextBox(QStringLiteral("txtname"), {2490, 90, 2850, 210});
    detail.AddTextBox(QStringLiteral("txtdateIn"), {9501, 90, 975, 210}).SetDataFormat(QStringLiteral("dd/MM/yyyy"));
    detail.AddTextBox(QStringLiteral("txttimeIn"), {10521, 90, 840, 210}).SetDataFormat(QStringLiteral("h:nn AM/PM"));
    d.AddSection(Kind::PageFooter, QStringLiteral("Section3"), 0);
    d.AddSection(Kind::ReportFooter, QStringLiteral("Section5"), 0);
    d.Sections(QStringLiteral("Details")).Controls(QStringLiteral("txtid")).SetDataField(QStringLiteral("id"));
    d.TextBox(QStringLiteral("txtname")).SetDataField(QStringLiteral("name"));
    d.TextBox(QStringLiteral("txtdateIn")).SetDataField(QStringLiteral("datein"));
    d.TextBox(QStringLiteral("txttimeIn")).SetDataField(QStringLiteral("timein"));
    return d;
}

std::unique_ptr<TableRows> ListingRows(int count)
{
    std::vector<std::vector<core::Value>> rows;
    for (int n = 1; n <= count; ++n) {
        rows.push_back({QStringLiteral("ID%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("Visitor %1").arg(n),
                        QDate(2026, 12, 17), QTime(9, 5).addSecs(60 * n)});
    }
    return std::make_unique<TableRows>(QStringList{"id", "name", "datein", "timein"}, std::move(rows));
}

} // namespace report::testing
