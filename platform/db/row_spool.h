#pragma once

#include "platform/core/value.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <array>
#include <vector>

namespace db {

// The rows of a query kept in a temporary file as they are read, so that a
// set of a million rows costs the process the same memory as one of a few
// thousand: rows go in order, a block at a time, and are read back by number
// a block at a time, the last two blocks read kept decoded. Within a block a
// value equal to the one above it in its column is stored as a mark, which
// keeps the file small for a listing of repeated categories and days.
//
// The file is unnamed where the system allows it and owner-only, and goes
// with the object. A value read stays valid until two other blocks have been
// read after it.
//
// Write and read failures of the file raise core::errors::PathFileAccess.
class RowSpool {
public:
    explicit RowSpool(int columns);
    RowSpool(const RowSpool &) = delete;
    RowSpool &operator=(const RowSpool &) = delete;

    // Adds the next value, row after row, column after column.
    void Add(const core::Value &value);
    // Writes what is pending; rows can be read from then on.
    void Finish();

    qint64 RowCount() const { return rows_; }
    const core::Value &At(qint64 row, int column) const;

private:
    struct Block {
        qint64 number = -1;
        std::vector<core::Value> values;
    };

    void WriteBlock();
    const Block &Read(qint64 block) const;

    int columns_;
    qint64 rows_ = 0;
    int inRow_ = 0; // values of the row being added
    mutable QTemporaryFile file_;
    std::vector<qint64> starts_;     // each written block's offset, and the file's end
    QByteArray pending_;             // the block being added, encoded
    std::vector<core::Value> above_; // the row above in the pending block
    int pendingRows_ = 0;
    mutable std::array<Block, 2> cache_;
    mutable size_t older_ = 0; // the cache entry to replace next
};

} // namespace db
