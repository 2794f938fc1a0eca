#include "desk/records/gate_statements.h"

#include "desk/base/text_column.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"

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
    QStringList values = TextColumn(connection, sql);
    for (QString &value : values)
        value = core::Trim(value);
    return values;
}

} // namespace desk::gate
