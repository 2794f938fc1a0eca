#pragma once

// The look-ups on a table that the caller names: the statement is built from
// the caller's table and column, so the names are checked before it runs.

#include <QString>

namespace db {
class Connection;
}

namespace desk::records {

// Whether some row of table has value, compared as text, in column. Both
// names must be plain identifiers (letters, digits and '_', not led by a
// digit): anything else raises InvalidProcedureCall and runs nothing.
// Errors pass to the caller.
bool ColumnHolds(db::Connection &connection, const QString &table, const QString &column, const QString &value);

} // namespace desk::records
