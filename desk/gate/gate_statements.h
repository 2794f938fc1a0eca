#pragma once

// What the two gate stores share: a keyed write that must find its row.

namespace db {
class Connection;
}

#include "db/params.h"

#include <QString>

namespace desk::gate {

// Runs a keyed UPDATE or DELETE. When it touches no row, another desk has
// changed or removed that row since it was read: raises the row-changed error
// (db::errors::RowChanged), so that the caller's transaction rolls back
// instead of reporting a save that did not happen.
void ExecuteOnOneRow(db::Connection &connection, const QString &sql, const db::Params &params);

} // namespace desk::gate
