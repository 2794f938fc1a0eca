#pragma once

// Pieces the report designs of this folder share on the desk's report
// frame: columns laid out as a grid of lines under their headings, and the
// tables of designs by name.

#include "desk/common/report_frame.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace desk::reports {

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
