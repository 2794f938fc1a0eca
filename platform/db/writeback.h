#pragma once

// Internal to the db layer: the keyed statements that write a recordset's
// changes back to its table.

#include "platform/db/fieldtype.h"
#include "platform/db/params.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {

class Dialect;

struct WriteBack {
    QString table;
    std::vector<int> keys; // field indexes of the primary key; empty: match the whole row
    QString refusal;       // why the rows cannot be written back; empty when they can
};

struct Statement {
    QString sql;
    Params params;
};

// The single table a SELECT reads, or "" for a join, a grouping, a subquery
// or anything else whose rows are not rows of one table.
QString SingleTableOf(const QString &sql);

// How rows of the given fields are written back to table, whose primary key
// columns are primaryKey (any letter case; empty for a table without a key).
WriteBack PlanWriteBack(const QString &table, const std::vector<QString> &names, const QStringList &primaryKey);

struct RowChange {
    const std::vector<QString> &names;
    const std::vector<FieldType> &types;
    const core::Value *original;            // the row as read
    const std::vector<core::Value> &values; // the row as edited
    const std::vector<bool> &changed;
};

// UPDATE of the changed columns, matched by key and the original values of
// the changed columns.
Statement UpdateStatement(const WriteBack &plan, const Dialect &dialect, const RowChange &row);
// DELETE matched by key and every original value.
Statement DeleteStatement(const WriteBack &plan, const Dialect &dialect, const RowChange &row);
// INSERT of the changed columns, returning the stored row.
Statement InsertStatement(const WriteBack &plan, const RowChange &row);

} // namespace db
