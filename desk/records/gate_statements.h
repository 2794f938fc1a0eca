#pragma once

// What the gate's records share: a keyed write that must find its row, the
// day and time stamps of ticked lines, the goods reports' rows and the
// words of a column of the rows a search offers.

#include "platform/db/params.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace desk::records {

// Runs a keyed UPDATE or DELETE. When it touches no row, another desk has
// changed or removed that row since it was read: raises the row-changed error
// (db::errors::RowChanged), so that the caller's transaction rolls back
// instead of reporting a save that did not happen.
void ExecuteOnOneRow(db::Connection &connection, const QString &sql, const db::Params &params);

// A listed line as a ticked list leaves it: ticked at day and time, or not
// ticked when both are invalid (Null is written).
struct LineStamp {
    qint64 id = 0; // the IDId or PRId of the line's declaration or release
    int lineNo = 0;
    QDate day;
    QTime time;
};

// Runs the keyed UPDATE once a line: its parameters are the day, the time,
// the id and the line number. Every line must be found (ExecuteOnOneRow).
void StampLines(db::Connection &connection, const QString &update, const std::vector<LineStamp> &lines);

// Whether every line of table (keyed by key and LineNo) holds its stamp in
// the day and time columns: the look-up of a StampLines whose outcome was
// lost.
bool LinesStamped(db::Connection &connection, const QString &table, const QString &key, const QString &day,
                  const QString &time, const std::vector<LineStamp> &lines);

// A gate record kept in two tables, a master row and its lines: their names,
// the key that joins them, the master's day and time columns, and the
// condition (on the lines' columns) of a line still out.
struct MasterAndLines {
    QString master;
    QString lines;
    QString key;
    QString day;
    QString time;
    QString lineOut;
};

// The masters that have a line still out, as a condition on the master's
// key. Driven by the lines' partial index, which is written with the same
// condition, so that it reads only the lines still out and not every master
// ever made.
QString HasLineStillOut(const MasterAndLines &tables);

// A goods report's rows over a date range, first and last day included:
// every column of the masters whose day is in the range, in the order they
// were made, and of the lines of those masters, in line order; with
// stillOut, only the masters with a line still out, and only such lines.
// Both open static and read-only, so that the report can read them again.
void OpenInRange(db::Recordset &masters, db::Recordset &lines, db::Connection &connection, const MasterAndLines &tables,
                 bool stillOut, const QDate &first, const QDate &last);

// Opens, read-only, the distinct values of column (the program's own name)
// over the rows of rowsQuery (a statement of the records without
// parameters), in no set order.
void OpenDistinctOfRows(db::Recordset &values, db::Connection &connection, const QString &column,
                        const QString &rowsQuery);

} // namespace desk::records
