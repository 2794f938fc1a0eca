#pragma once

#include "db/schema.h"

#include "platform/db/dialect.h"

#include <QString>
#include <QStringList>

namespace schema {

// The statements that create every table and index of Tables() on an empty
// database of the dialect's engine, in order. Names are written unquoted, so
// PostgreSQL folds them to lower case and statements may spell them in any
// case. A Prefix12 index is on the dialect's first12 expression, which the
// 12-character lookups compare.
QStringList CreateStatements(const db::Dialect &dialect);

// The statements that bring the indexes of a database made by an earlier
// version to those of Tables(): each missing index is made, and each unique
// one is made again, so that one an earlier version made plain becomes
// unique. A unique index fails to build (DuplicateKey) while the rows hold a
// value twice.
QStringList UpgradeStatements(const db::Dialect &dialect);

// The statement that adds column to table in a database whose table an
// earlier version made without it; the column must be one that may be null.
QString AddColumnStatement(const db::Dialect &dialect, const Table &table, const Column &column);

// The name of an index, unique within the database.
QString IndexName(const Table &table, const Index &index);

} // namespace schema
