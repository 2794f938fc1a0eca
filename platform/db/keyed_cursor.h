#pragma once

#include "platform/db/recordset.h"

#include "platform/core/value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace db {

class Connection;

// A browse over one table in the order of a unique key that reads rows as it
// moves instead of copying the table: each move reads the neighbouring row
// by key ("key > ? ORDER BY key LIMIT 1", the reverse for a step back), so
// opening it costs the same over ten rows as over a million, and it holds one
// row. Every move asks the database afresh, so a row another connection
// added or deleted meanwhile is seen, or missed, at the next move.
//
// Positions and errors are a recordset's: before the first row (BOF), on a
// row, past the last (EOF), or on a row just deleted (no current record
// until the next move, which goes on from the deleted row's key). MoveNext
// at EOF and MovePrevious at BOF raise NoCurrentRecord; an empty table (or
// narrowing) is BOF and EOF at once.
//
// Writes go through the row's recordset (recordset.h): by key, with the
// original values of the changed columns, RowChanged when another connection
// changed or deleted the row. The columns must include the table's primary
// key; the order key must be unique and never Null.
class KeyedCursor {
public:
    using Fields = std::vector<std::pair<QString, core::Value>>;

    // Opens the browse standing past its last row (EOF), without reading.
    // where, when given, is a condition of the program's own (no values)
    // that every row browsed meets. Raises what the connection raises.
    void Open(Connection &connection, const QString &table, const QStringList &columns, const QString &key,
              const QString &where = QString());
    void Close();
    bool IsOpen() const { return open_; }

    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // Keeps only the rows whose column equals value as the database compares
    // (text in any letter case), standing on the first of them; Widen goes
    // back to every row without reading, standing where it stood (past the
    // last when the narrowing held no row), the next move going on from there.
    void Narrow(const QString &column, const core::Value &value);
    void Widen();

    // A field of the row stood on; NoCurrentRecord without one.
    const core::Value &Field(const QString &name) const;

    // The column's values in the first count rows browsed, in key order, for
    // a pick list; the position stays.
    std::vector<core::Value> FirstValues(const QString &column, int count);

    // Each write goes to the database at once and raises what it raises,
    // leaving no edit pending after a failure. Add stands on the new row as
    // stored; Delete leaves no current row until the next move. A write
    // whose outcome was lost is looked up (lost_outcome.h): kept by the
    // server, it is done as after a success.
    void Add(const Fields &fields);
    void UpdateCurrent(const Fields &fields);
    void DeleteCurrent();

private:
    enum class Place { Before, On, After, Deleted };
    enum class Toward { Start, Back, Forward, End };

    // Reads the row the move leads to from the current key and stands on it,
    // or past that end.
    void Read(Toward toward);
    // The WHERE clause of a read (the condition, the narrowing and the
    // terms given), its values added to params.
    QString Where(QStringList terms, Params &params) const;
    // True when the write's outcome was lost and the server had kept it.
    bool Write(const Fields &fields, bool added);
    // A read of no row, to stand past the end on and to add a row through.
    QString EmptyRead() const;
    void RequireOpen() const;

    Connection *connection_ = nullptr; // borrowed while open
    QString table_;
    QString columns_;
    QString key_;
    QString where_;
    bool open_ = false;
    std::optional<std::pair<QString, core::Value>> narrowed_;
    Recordset row_;  // the row stood on, or the empty read past an end
    core::Value at_; // the key of the row stood on, or of the row deleted
    Place place_ = Place::After;
    bool empty_ = false; // the last read found no row at all
};

} // namespace db
