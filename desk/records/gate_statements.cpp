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

QString MastersInRange(const MasterAndLines &tables, bool stillOut)
{
    const QString lineStillOut = QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 d WHERE d.%2 = m.%2 AND %3)")
                                     .arg(tables.lines, tables.key, tables.lineOut);
    return QStringLiteral("SELECT * FROM %1 m WHERE %2 BETWEEN ? AND ?%3 ORDER BY %2, %4, %5")
        .arg(tables.master, tables.day, stillOut ? lineStillOut : QString(), tables.time, tables.key);
}

QString LinesInRange(const MasterAndLines &tables, bool stillOut)
{
    // Only the lines of the masters the range chooses.
    return QStringLiteral("SELECT * FROM %1 WHERE %2%3 IN (SELECT %3 FROM %4 WHERE %5 BETWEEN ? AND ?) "
                          "ORDER BY %3, LineNo")
        .arg(tables.lines, stillOut ? tables.lineOut + QStringLiteral(" AND ") : QString(), tables.key, tables.master,
             tables.day);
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
