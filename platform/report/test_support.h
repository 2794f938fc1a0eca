#pragma once

// In-memory rows and a small overstay-style design for the report tests, and
// a check of a printed layout through an independent PDF reader.

#include "platform/report/data_source.h"
#include "platform/report/design.h"
#include "platform/report/layout.h"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// Ownership: TableRows owns its rows and the detail levels given to AddChild;
// ListingRows hands its rows over, and ListingDesign's design has no data
// source until the test sets one.

namespace report::testing {

class TableRows : public DataSource {
public:
    TableRows(QStringList columns, std::vector<std::vector<core::Value>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
    }

    int ColumnCount() const override { return int(columns_.size()); }
    QString ColumnName(int column) const override { return columns_.at(column); }
    int RowCount() const override { return int(rows_.size()); }
    core::Value ValueAt(int row, int column) const override { return rows_.at(size_t(row)).at(size_t(column)); }

    const DataSource *Child(int row, const QString &member) const override
    {
        const auto it = children_.find({row, member});
        return it == children_.end() ? nullptr : it->second.get();
    }

    // Gives master row `row` the detail level `member`.
    void AddChild(int row, const QString &member, std::unique_ptr<TableRows> child)
    {
        children_[{row, member}] = std::move(child);
    }

private:
    QStringList columns_;
    std::vector<std::vector<core::Value>> rows_;
    std::map<std::pair<int, QString>, std::unique_ptr<TableRows>> children_;
};

// A listing in the shape of the desk's reports: title, date, time and page
// codes in the page header, column heads, one detail line a row bound to
// "id", "name", "datein" ("dd/MM/yyyy") and "timein" ("h:nn AM/PM").
Design ListingDesign();

// Rows for ListingDesign(): ids "ID0001".. in order, name "Visitor <n>",
// date in 17 Dec 2026, time in 09:05 plus n minutes.
std::unique_ptr<TableRows> ListingRows(int count);

// The longest text a column of `width` characters holds, as the reports meet
// it: words for a free text longer than 20, a code of wide letters and digits
// (an employee or identity number) for a shorter one.
QString LongestText(int width);

// Prints layout to a PDF file at path and reads it back with pdftotext -bbox
// (poppler-utils): every word must lie within the box of the label or text
// box it belongs to and read at least 6 pt high, and each of those must print
// in 6 pt or more and read back its text as laid out (cut with an ellipsis
// where it did not fit at that size), in order. Returns what is wrong, one
// line a fault (none when all is well); raises nothing, and says so when the
// reader cannot run.
QStringList TextsNotWholeInTheirBoxes(const Layout &layout, const QString &path);

} // namespace report::testing
