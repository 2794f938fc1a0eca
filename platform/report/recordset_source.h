#pragma once

#include "platform/report/data_source.h"

#include <memory>
#include <vector>

namespace db {
class Recordset;
}

// Ownership: a RecordsetSource borrows its recordsets, the master rows and
// those given to Relate, which stay open and unchanged while the report is
// laid out; it owns the detail levels it builds over them.

namespace report {

// The rows of an open recordset as a report reads them: the rows its filter
// lets through, in its order.
class RecordsetSource : public DataSource {
public:
    explicit RecordsetSource(const db::Recordset &rows);
    ~RecordsetSource() override;
    RecordsetSource(const RecordsetSource &) = delete;
    RecordsetSource &operator=(const RecordsetSource &) = delete;

    int ColumnCount() const override;
    QString ColumnName(int column) const override;
    int RowCount() const override;
    core::Value ValueAt(int row, int column) const override;
    const DataSource *Child(int row, const QString &member) const override;

    // Makes this a two-level source: each master row gets the detail level
    // `member`, the rows of `lines` whose `lineColumn` equals the master row's
    // `masterColumn`, in the order of `lines`. Null relates to nothing. The
    // lines are read once, matched through a table of the master rows' keys,
    // so that a report of many groups is related in one pass.
    // Raises the recordset's ItemNotFound for an unknown column.
    void Relate(const QString &member, const db::Recordset &lines, const QString &masterColumn,
                const QString &lineColumn);

private:
    class Lines;
    struct Level {
        QString member;
        std::vector<std::unique_ptr<Lines>> perRow;
    };

    const db::Recordset &rows_;
    std::vector<Level> levels_;
};

} // namespace report
