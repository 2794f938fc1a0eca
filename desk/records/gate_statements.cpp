#include "desk/records/gate_statements.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"

namespace desk::gate {

void ExecuteOnOneRow(db::Connection &connection, const QString &sql, const db::Params &params)
{
    if (connection.Execute(sql, params) == 0)
        db::raise(db::errors::RowChanged, QStringLiteral("Row cannot be located for updating. "
                                                         "Some values may have been changed since it was last read."));
}

void StampLines(db::Connection &connection, const QString &update, const std::vector<LineStamp> &lines)
{
    for (const LineStamp &line : lines)
        ExecuteOnOneRow(connection, update, {line.day, line.time, line.id, line.lineNo});
}

QString DistinctOfRows(const QString &column, const QString &rowsQuery)
{
    return QStringLiteral("SELECT DISTINCT %1 FROM (%2) offered").arg(column, rowsQuery);
}

QStringList TrimmedColumn(db::Connection &connection, const QString &sql)
{
    db::Recordset rs;
    rs.Open(sql, {}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QStringList values;
    for (; !rs.Eof(); rs.MoveNext())
        values << core::Trim(rs.Field(0).toString());
    return values;
}

} // namespace desk::gate
