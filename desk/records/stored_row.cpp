/*
 * Builds one WHERE clause from a list of columns, types and values and asks the database for a row
 * that meets it. RowHolds and HighestKeyHolding share that clause, and RowAsWritten makes such a
 * list from the current row of a recordset.
 */
#include "desk/records/stored_row.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

// Conditions and params grow in step because placeholders are bound by position. The list must not
// be empty, or the caller's WHERE would have no condition.
QString Holding(const db::Connection &connection, const std::vector<ColumnValue> &values, db::Params &params)
{
    QStringList conditions;
    for (const ColumnValue &v : values) {
        conditions << connection.dialect().SameAs(v.column, v.type);
        params.push_back(v.value);
    }
    return conditions.join(QStringLiteral(" AND "));
}

} // namespace

bool RowHolds(db::Connection &connection, const QString &table, const std::vector<ColumnValue> &values)
{
    db::Params params;
    const QString where = Holding(connection, values, params);
    return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where), params).IsNull();
}

core::Value HighestKeyHolding(db::Connection &connection, const QString &table, const QString &key,
                              const std::vector<ColumnValue> &values)
{
    db::Params params;
    const QString where = Holding(connection, values, params);
    return connection.ExecuteScalar(QStringLiteral("SELECT max(%1) FROM %2 WHERE %3").arg(key, table, where), params);
}

std::vector<ColumnValue> RowAsWritten(const db::Recordset &rs, const QString &generatedKey)
{
    std::vector<ColumnValue> values;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        // A Null key would never match the stored row, whose key the server has filled in.
        if (rs.Field(i).IsNull() && rs.FieldName(i).compare(generatedKey, Qt::CaseInsensitive) == 0)
            continue;
        values.push_back({rs.FieldName(i), rs.Type(i), rs.Field(i)});
    }
    return values;
}

} // namespace desk::records
