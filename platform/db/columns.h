#pragma once

// Internal to the db layer: how a query's columns map to field types and how
// their values are read.

#include "datalink.h"
#include "fieldtype.h"

#include <QVariant>
#include <vector>

class QSqlQuery;

namespace db {

// The field type of each column of an executed query: SQLite by the declared
// type of the column (DATE and TIME columns hold ISO text), PostgreSQL by the
// column's type.
std::vector<FieldType> columnTypes(const QSqlQuery &query, Engine engine);

// A column value as the layer hands it out: ISO text in a Date or Time column
// becomes a QDate or QTime; text that does not read as one is kept as text.
core::Value readValue(const QVariant &value, FieldType type);

} // namespace db
