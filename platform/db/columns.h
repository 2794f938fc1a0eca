#pragma once

// Internal to the db layer: how a query's columns map to field types and how
// their values are read.

#include "platform/db/fieldtype.h"

#include <QVariant>
#include <functional>
#include <vector>

class QSqlField;
class QSqlQuery;

namespace db {

// The field type of each column of an executed query: by the type of value
// the driver reads, then as refine (the dialect's) narrows it, given the
// column's index, its field and the type so far.
using RefineType = std::function<FieldType(int column, const QSqlField &field, FieldType byValue)>;
std::vector<FieldType> ColumnTypes(const QSqlQuery &query, const RefineType &refine);

// A column value as the layer hands it out: ISO text in a Date or Time column
// becomes a QDate or QTime; text that does not read as one is kept as text.
core::Value ReadValue(const QVariant &value, FieldType type);

} // namespace db
