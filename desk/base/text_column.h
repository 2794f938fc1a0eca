#pragma once

// The lists the records modules read: codes, names, categories.

#include "platform/db/params.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace desk {

// The first column of the query's rows as texts, as stored, in the query's
// order; a Null reads as "". Errors pass to the caller.
QStringList TextColumn(db::Connection &connection, const QString &sql, const db::Params &params = {});

// The same, each text trimmed.
QStringList TrimmedTextColumn(db::Connection &connection, const QString &sql, const db::Params &params = {});

} // namespace desk
