#pragma once

// The client-side copy of one table that a visitor record window keeps open
// for an entry or for browsing: every row in the window's order, narrowed to
// one key for a lookup or a save, and written back row by row.

#include "desk/base/record_navigation.h"

#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace desk::records {

class RecordCopy {
public:
    using Fields = std::vector<std::pair<QString, core::Value>>;

    // Runs the window's query afresh (closing an open copy first) and walks
    // every row, as listing the keys does: the copy then stands past its end.
    void Open(const QString &sql, db::Connection &connection);
    void Close();
    bool IsOpen() const { return rs_.IsOpen(); }

    // One column of the rows shown, trimmed, "" for Null, in order.
    QStringList Column(const QString &name) const;

    // Keeps only the rows whose column equals value as the database compares
    // text (any letter case), positioned on the first; Widen shows all again.
    void NarrowTo(const QString &column, const QString &value);
    void Widen();

    bool OnRow() const { return rs_.IsOpen() && !rs_.Bof() && !rs_.Eof(); }
    // A field of the row stood on; NoCurrentRecord without one.
    const core::Value &Field(const QString &name) const { return rs_.Field(name); }
    // One step of the navigation bar; true when it now stands on a row.
    bool Step(NavigationStep step) { return Navigate(rs_, step); }

    // Each write goes to the database at once and raises what it raises,
    // leaving no edit pending in the copy after a failure.
    void Add(const Fields &fields);
    void UpdateCurrent(const Fields &fields);
    void DeleteCurrent() { rs_.Delete(); }

private:
    void Write(const Fields &fields);

    db::Recordset rs_;
};

} // namespace desk::records
