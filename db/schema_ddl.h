#pragma once

#include "schema.h"

#include <QString>
#include <QStringList>

namespace schema {

enum class Engine { SQLite, PostgreSQL };

// The statements that create every table and index of Tables() on an empty
// database, in order. Names are written unquoted, so PostgreSQL folds them to
// lower case and statements may spell them in any case.
QStringList CreateStatements(Engine engine);

// The indexed expression of a Prefix12 index. A 12-character lookup uses the
// index when it compares this same expression with the identity number:
// SQLite "substr(col, 1, 12) COLLATE NOCASE = ?",
// PostgreSQL "lower(left(col, 12)) = lower(?)".
QString Prefix12Expression(Engine engine, std::string_view column);

// The name of an index, unique within the database.
QString IndexName(const Table &table, const Index &index);

} // namespace schema
