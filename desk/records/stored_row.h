#pragma once

#include "platform/core/value.h"
#include "platform/db/fieldtype.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
class Recordset;
}

// The look-up of what a save wrote, for a save whose outcome was lost
// (db::SavedOrLookedUp): whether a row holds the values it was given.
namespace desk::records {

struct ColumnValue {
    QString column;
    db::FieldType type;
    core::Value value;
};

// Whether a row of table holds every value (null-safe, as the dialect
// compares a column with its type).
bool RowHolds(db::Connection &connection, const QString &table, const std::vector<ColumnValue> &values);

// The highest key of the rows of table that hold every value; Null for none.
core::Value HighestKeyHolding(db::Connection &connection, const QString &table, const QString &key,
                              const std::vector<ColumnValue> &values);

// The current row of rs as its edit writes it, every column a value of the
// lookup; but the key the server gives a new row (an AutoNumber's), which
// the edit leaves Null.
std::vector<ColumnValue> RowAsWritten(const db::Recordset &rs, const QString &generatedKey = QString());

} // namespace desk::records
