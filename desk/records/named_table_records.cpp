#include "desk/records/named_table_records.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

#include <QRegularExpression>

namespace desk::records {

namespace {

// A name that can only be a table's or a column's, never a piece of SQL.
const QString &Identifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw core::RuntimeError(core::errors::InvalidProcedureCall, "Invalid procedure call or argument");
    return name;
}

} // namespace

bool ColumnHolds(db::Connection &connection, const QString &table, const QString &column, const QString &value)
{
    return !connection
                .ExecuteScalar(
                    QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(Identifier(table), Identifier(column)), {value})
                .IsNull();
}

} // namespace desk::records
