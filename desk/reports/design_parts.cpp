/*
 * Fits a grid of text boxes to a report's width and hands the result to the report frame as plain
 * columns. AddGrid takes each column's widest natural width, scales those widths to the grid, then
 * gives each filled cell a heading and a box at the same left edge. It keeps no state between
 * calls.
 */
#include "desk/reports/design_parts.h"

#include <QHash>
#include <algorithm>

namespace desk::reports {

int NaturalWidth(const QString &box)
{
    // Keys are all lower case because the lookup lowers the name first, so "txtdateIn" and
    // "Txtcontact" both match. A name not listed gets 1000.
    static const QHash<QString, int> widths{
        {QStringLiteral("txtid"), 1950},         {QStringLiteral("txtname"), 2600},
        {QStringLiteral("txtcompany"), 2600},    {QStringLiteral("txtcontact"), 1300},
        {QStringLiteral("txtdatein"), 1000},     {QStringLiteral("txttimein"), 900},
        {QStringLiteral("txtdateout"), 1000},    {QStringLiteral("txttimeout"), 900},
        {QStringLiteral("txtdept"), 900},        {QStringLiteral("txtbadge"), 1350},
        {QStringLiteral("txtcarno"), 1250},      {QStringLiteral("txtpurpose"), 2400},
        {QStringLiteral("txtkeyedby"), 1000},    {QStringLiteral("txtcategory"), 1250},
        {QStringLiteral("txtkeyedoutby"), 1000}, {QStringLiteral("txtdate"), 1000},
        {QStringLiteral("txttime"), 900},        {QStringLiteral("txtaction"), 2400},
    };
    return widths.value(box.toLower(), 1000);
}

void AddGrid(report::Section &header, report::Section &details, const Grid &grid, const GridGeometry &g)
{
    constexpr int Gap = 60;
    std::vector<int> natural;
    for (const auto &column : grid) {
        int widest = 0;
        for (const Cell &cell : column) {
            if (!cell.box.isEmpty())
                widest = std::max(widest, NaturalWidth(cell.box));
        }
        natural.push_back(widest);
    }
    int total = 0;
    for (int w : natural)
        total += w;
    std::vector<int> lefts;
    int left = g.left;
    for (int w : natural) {
        lefts.push_back(left);
        // The product is taken in 64 bits so it can't overflow int, and a total of zero divides by
        // 1 instead. For BlackIdN the total is 9850 over a width of 10080, so txtid's 1950 becomes
        // 1995.
        left += int(qint64(w) * g.width / std::max(total, 1));
    }
    // One more edge than there are columns: lefts[end] stays valid when a box runs to the last
    // column, and the grid ends exactly at its width despite the rounding down above.
    lefts.push_back(g.left + g.width);

    std::vector<ReportColumn> columns;
    for (size_t c = 0; c < grid.size(); ++c) {
        for (size_t line = 0; line < grid[c].size(); ++line) {
            const Cell &cell = grid[c][line];
            if (cell.box.isEmpty())
                continue;
            // Run on over the empty cells to the right on the same line.
            size_t end = c + 1;
            // A column with fewer lines counts as empty here. In BlackIdN, txtAction starts at
            // 4655 and meets only empty cells, so it runs to 10080 and is 5365 wide after the gap.
            while (end < grid.size() && (line >= grid[end].size() || grid[end][line].box.isEmpty()))
                ++end;
            const int x = lefts[c];
            const int width = lefts[end] - x - Gap;
            const int offset = int(line) * g.lineHeight;
            columns.push_back({QStringLiteral("lbl") + cell.box.mid(3),
                               cell.heading,
                               {x, g.headingTop + offset, width, g.boxHeight},
                               cell.box,
                               {x, g.detailTop + offset, width, g.boxHeight},
                               cell.format});
        }
    }
    AddColumns(header, details, columns, {ReportRegular, true});
}

} // namespace desk::reports
