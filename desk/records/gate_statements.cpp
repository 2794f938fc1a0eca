#include "desk/records/gate_statements.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"

namespace desk::records {

void ExecuteOnOneRow(db::Connection &connection, const QString &sql, const db::Params &params)
{
    if (connection.Execute(sql, params) == 0)
        db::Raise(db::errors::RowChanged, QStringLiteral("Row cannot be located for updating. "
                                                         "Some values may have been changed since it was last read."));
}

void StampLines(db::Connection &connection, const QString &update, const std::vector<LineStamp> &lines)
{
    for (const LineStamp &line : lines)
        ExecuteOnOneRow(connection, update, {line.day, line.time, line.id, line.lineNo});
}

QString HasLineStillOut(const MasterAndLines &tables)
{
    return QStringLiteral("%1 IN (SELECT %1 FROM %2 WHERE %3)").arg(tables.key, tables.lines, tables.lineOut);
}

QString MastersInRange(const MasterAndLines &tables, bool stillOut)
{
    return QStringLiteral("SELECT * FROM %1 WHERE %2 BETWEEN ? AND ?%3 ORDER BY %2, %4, %5")
        .arg(tables.master, tables.day, stillOut ? QStringLiteral(" AND ") + HasLineStillOut(tables) : QString(),
             tables.time, tables.key);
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

} // namespace desk::records
