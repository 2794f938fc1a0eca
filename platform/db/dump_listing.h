#pragma once

#include <QByteArray>
#include <QStringList>

namespace db {

// The tables a PostgreSQL dump's listing (pg_restore --list) holds, in lower
// case, in the listing's order.
QStringList ListedTables(const QByteArray &listing);

} // namespace db
