#pragma once

// The browse of one table that a record window keeps open for an entry or
// for browsing: the rows in the window's order, read as the window moves,
// narrowed to one value for a lookup or a save, and written back row by row.

#include "desk/base/record_navigation.h"

#include "platform/db/keyed_cursor.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
}

namespace desk::records {

// How many entries a window's pick list holds at most: every row of a table
// of a realistic size, and a bounded list over a table that grows with the
// site, whose rows are then found by the number typed.
inline constexpr int PickListRows = 500;

// A pick list: its first PickListRows values, in order, and whether the
// table holds more, so that the box can say that the list is partial.
struct PickList {
    QStringList values;
    bool partial = false;
};

// The pick list of what read gives for count values: asked for one more than
// the list holds, to learn whether it is partial.
PickList ReadPickList(const std::function<QStringList(int count)> &read);

// The pick list of one column of a browse's first rows, trimmed, "" for Null.
PickList PickListOf(db::KeyedCursor &rows, const QString &column);

class RecordBrowse {
public:
    using Fields = db::KeyedCursor::Fields;

    // Opens the browse afresh (closing an open one first), standing past its
    // last row, as after listing the keys; nothing is read yet.
    void Open(db::Connection &connection, const QString &table, const QStringList &columns, const QString &key);
    void Close();
    bool IsOpen() const { return rows_.IsOpen(); }

    // One column of the first PickListRows rows, trimmed, "" for Null, in
    // order: a window's pick list.
    PickList Column(const QString &name);

    // Keeps only the rows whose column equals value as the database compares
    // text (any letter case), positioned on the first; Widen shows all again.
    void NarrowTo(const QString &column, const QString &value) { rows_.Narrow(column, value); }
    void Widen() { rows_.Widen(); }

    bool OnRow() const { return rows_.IsOpen() && !rows_.Bof() && !rows_.Eof(); }
    // A field of the row stood on; NoCurrentRecord without one.
    const core::Value &Field(const QString &name) const { return rows_.Field(name); }
    // One step of the navigation bar; true when it now stands on a row.
    bool Step(NavigationStep step) { return Navigate(rows_, step); }

    // Each write goes to the database at once and raises what it raises,
    // leaving no edit pending after a failure.
    void Add(const Fields &fields) { rows_.Add(fields); }
    void UpdateCurrent(const Fields &fields) { rows_.UpdateCurrent(fields); }
    void DeleteCurrent() { rows_.DeleteCurrent(); }

private:
    db::KeyedCursor rows_;
};

} // namespace desk::records
