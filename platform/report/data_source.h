#pragma once

#include "platform/core/value.h"

#include <QString>

// Ownership: a design borrows the data source it prints, and a source owns
// the detail levels that Child() hands out, which live as long as it does.

namespace report {

// The rows a report reads: a read-only table of named columns. Rows and
// columns count from 0; callers stay within RowCount() and ColumnCount().
class DataSource {
public:
    virtual ~DataSource() = default;

    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    virtual int RowCount() const = 0;
    virtual core::Value ValueAt(int row, int column) const = 0;

    // The detail level named `member` of master row `row` in a two-level
    // source; nullptr when the source has no such level.
    virtual const DataSource *Child(int row, const QString &member) const;

    // The column whose name equals `name` in any letter case, or -1.
    int ColumnIndex(const QString &name) const;
};

} // namespace report
