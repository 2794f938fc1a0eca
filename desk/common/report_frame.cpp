/*
 * Builds report designs from plain descriptions: first the five sections, then the header's texts
 * and date line, then the columns. Listings of one line a row pass their table through
 * LineColumns, whose result AddColumns turns into labels and text boxes.
 */
#include "desk/common/report_frame.h"

namespace desk {

report::Design NewReportDesign(const QString &caption, const ReportSections &s)
{
    using Kind = report::Section::Kind;
    report::Design design(caption);
    // The sections are added from the top of the report to the bottom.
    design.AddSection(Kind::ReportHeader, s.names.reportHeader, s.reportHeader);
    design.AddSection(Kind::PageHeader, s.names.pageHeader, s.pageHeader);
    design.AddSection(Kind::Detail, s.names.details, s.details);
    design.AddSection(Kind::PageFooter, s.names.pageFooter, s.pageFooter);
    design.AddSection(Kind::ReportFooter, s.names.reportFooter, 0);
    return design;
}

report::Control &AddHeaderText(report::Section &header, const HeaderText &t)
{
    return header.AddLabel(t.name, t.text, t.rect).SetFont(t.points, t.bold).SetAlign(t.align);
}

void AddDateAndPage(report::Section &header, const DateAndPageLine &l)
{
    constexpr int Height = 240;
    const auto place = [&l](const LineSpan &span) { return QRect(span.left, l.top, span.width, Height); };
    // With time.width 0 the date label takes "%d %T" and no time label is made, so names.time goes
    // unused.
    const bool timeApart = l.time.width > 0;
    header.AddLabel(l.names.caption, l.dateCaption, place(l.caption)).SetFont(ReportRegular, l.boldCaptions);
    header.AddLabel(l.names.date, timeApart ? QStringLiteral("%d") : QStringLiteral("%d %T"), place(l.date));
    if (timeApart)
        header.AddLabel(l.names.time, QStringLiteral("%T"), place(l.time));
    header.AddLabel(l.names.page, QStringLiteral("Page:"), place(l.page)).SetFont(ReportRegular, l.boldCaptions);
    header.AddLabel(l.names.number, QStringLiteral("%p"), place(l.number));
}

std::vector<ReportColumn> LineColumns(std::span<const LineColumn> columns, const LineRow &row)
{
    // One caption and one field rectangle are made per column: left 120, fieldLeft 150 and width
    // 900 give a caption from 120 and a field from 150, both 900 wide. The values follow the
    // member order of ReportColumn; the true is grows, and align keeps its default, Left.
    std::vector<ReportColumn> placed;
    for (const LineColumn &c : columns)
        placed.push_back({QLatin1String(c.captionName),
                          QLatin1String(c.caption),
                          {c.left, row.captionTop, c.width, row.captionHeight},
                          QLatin1String(c.field),
                          {c.fieldLeft, row.fieldTop, c.width, row.fieldHeight},
                          QLatin1String(c.format),
                          true,
                          QLatin1String(c.column)});
    return placed;
}

void AddColumns(report::Section &captions, report::Section &fields, const std::vector<ReportColumn> &columns,
                const CaptionStyle &style)
{
    for (const ReportColumn &c : columns) {
        // A column without a caption name still gets its field. Captions grow by the style, fields
        // by their own column.
        if (!c.captionName.isEmpty())
            captions.AddLabel(c.captionName, c.caption, c.captionRect)
                .SetFont(style.points, style.bold)
                .SetAlign(c.align)
                .SetCanGrow(style.grows);
        fields.AddTextBox(c.field, c.fieldRect, c.column).SetDataFormat(c.format).SetCanGrow(c.grows).SetAlign(c.align);
    }
}

} // namespace desk
