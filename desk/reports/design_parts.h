#pragma once

// Pieces the report designs of this folder share: the fonts, the top line of
// a page header (date, time, page number) and columns laid out as a grid of
// lines under their headings.

#include "platform/report/design.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace desk::reports {

inline constexpr double Regular = 8.25;
inline constexpr double Bold = 9.75;
inline constexpr double Large = 12;

// The top line of a page header: the date label and the current date and
// time after it at the left, "Page:" and the page number at the right.
struct TopLine {
    QString dateCaption; // "Print Date:", "Date Print:" or "Date:"
    int top;
    int dateLabelLeft, dateLeft, timeLeft;
    int pageLeft, numberLeft;
};
void AddTopLine(report::Section &header, const TopLine &line);

// The five sections every listing has but the page header and details,
// empty: report header, page footer, report footer.
void AddEmptySections(report::Design &design, int reportHeader = 15, int pageFooter = 0);

// One cell of a grid layout: a bound text box, its heading and its format.
struct Cell {
    QString box; // "" for an empty cell
    QString heading;
    QString format;
};
// Columns of cells, left to right; each column is its lines, top first.
using Grid = std::vector<std::vector<Cell>>;

struct GridGeometry {
    int left;       // of the first column
    int width;      // of the whole grid
    int headingTop; // first heading line in the page header
    int detailTop;  // first line in the details
    int lineHeight; // from one line to the next, headings and boxes alike
    int boxHeight;
};

// Lays the grid out: column widths in proportion to the widest box each
// holds (its natural width, see NaturalWidth), a box running on to the right
// over the empty cells beside it; the headings in the page header, the boxes
// in the details, in the same places. A value too long for its box wraps
// and makes its row taller.
void AddGrid(report::Section &header, report::Section &details, const Grid &grid, const GridGeometry &geometry);

// The width a box of this name is given before the columns are fitted.
int NaturalWidth(const QString &box);

// A family's table of designs, each entry with its name (const char *name):
// the entry of that name in any letter case, the first for a name it lacks;
// and every entry's name, in table order.
template <class Entry, std::size_t N>
const Entry &NamedEntry(const Entry (&entries)[N], const QString &name)
{
    for (const Entry &e : entries) {
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e;
    }
    return entries[0];
}
template <class Entry, std::size_t N>
QStringList EntryNames(const Entry (&entries)[N])
{
    QStringList names;
    for (const Entry &e : entries)
        names << QLatin1String(e.name);
    return names;
}

} // namespace desk::reports
