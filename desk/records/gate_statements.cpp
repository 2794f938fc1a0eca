/*
 * Builds and runs the SQL that the gate's records share, from table and column names given by the
 * caller. Names and conditions are pasted into the statement text, so they must come from the
 * program, while values travel as parameters. StampLines writes through ExecuteOnOneRow, and
 * LinesStamped reads the same stamps back. OpenInRange uses HasLineStillOut to narrow the masters.
 */
#include "desk/records/gate_statements.h"

#include "desk/records/stored_row.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"

#include <algorithm>

namespace desk::records {

void ExecuteOnOneRow(db::Connection &connection, const QString &sql, const db::Params &params)
{
    if (connection.Execute(sql, params) == 0)
        db::Raise(db::errors::RowChanged, QStringLiteral("Row cannot be located for updating. "
                                                         "Some values may have been changed since it was last read."));
}

// The placeholders of update must stand in the order day, time, id, line number. A line that is
// not found raises at once, with the earlier lines already written, so the caller needs a
// transaction to undo them.
void StampLines(db::Connection &connection, const QString &update, const std::vector<LineStamp> &lines)
{
    for (const LineStamp &line : lines)
        ExecuteOnOneRow(connection, update, {line.day, line.time, line.id, line.lineNo});
}

bool LinesStamped(db::Connection &connection, const QString &table, const QString &key, const QString &day,
                  const QString &time, const std::vector<LineStamp> &lines)
{
    using db::FieldType;
    // Stops at the first line that differs; an empty list counts as stamped.
    return std::all_of(lines.begin(), lines.end(), [&](const LineStamp &line) {
        return RowHolds(connection, table,
                        {{key, FieldType::Long, line.id},
                         {QStringLiteral("LineNo"), FieldType::Long, line.lineNo},
                         {day, FieldType::Date, line.day},
                         {time, FieldType::Time, line.time}});
    });
}

QString HasLineStillOut(const MasterAndLines &tables)
{
    // With key K, lines L and condition C this gives: K IN (SELECT K FROM L WHERE C).
    return QStringLiteral("%1 IN (SELECT %1 FROM %2 WHERE %3)").arg(tables.key, tables.lines, tables.lineOut);
}

void OpenInRange(db::Recordset &masters, db::Recordset &lines, db::Connection &connection, const MasterAndLines &tables,
                 bool stillOut, const QDate &first, const QDate &last)
{
    const db::Params range{first, last};
    // The key comes last in the order so that masters of the same day and time keep a fixed
    // sequence. The lines' statement below chooses masters by day alone even with stillOut: a line
    // that is still out already proves that its master qualifies.
    masters.Open(QStringLiteral("SELECT * FROM %1 WHERE %2 BETWEEN ? AND ?%3 ORDER BY %2, %4, %5")
                     .arg(tables.master, tables.day,
                          stillOut ? QStringLiteral(" AND ") + HasLineStillOut(tables) : QString(), tables.time,
                          tables.key),
                 range, connection, db::CursorType::Static, db::LockType::ReadOnly);
    // Only the lines of the masters the range chooses.
    lines.Open(QStringLiteral("SELECT * FROM %1 WHERE %2%3 IN (SELECT %3 FROM %4 WHERE %5 BETWEEN ? AND ?) "
                              "ORDER BY %3, LineNo")
                   .arg(tables.lines, stillOut ? tables.lineOut + QStringLiteral(" AND ") : QString(), tables.key,
                        tables.master, tables.day),
               range, connection, db::CursorType::Static, db::LockType::ReadOnly);
}

// The rows' query becomes a derived table, so column must be one of the names it selects. No
// parameters are passed, so rowsQuery must hold no placeholder. Null counts as one distinct value.
void OpenDistinctOfRows(db::Recordset &values, db::Connection &connection, const QString &column,
                        const QString &rowsQuery)
{
    values.Open(QStringLiteral("SELECT DISTINCT %1 FROM (%2) offered").arg(column, rowsQuery), {}, connection,
                db::CursorType::ForwardOnly, db::LockType::ReadOnly);
}

} // namespace desk::records
