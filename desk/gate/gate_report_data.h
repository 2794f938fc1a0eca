#pragma once

// The report data source of the two goods reports: four named two-level
// commands, each a date range's masters with, per master, its lines.

#include "platform/db/recordset.h"
#include "platform/report/recordset_source.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace desk::gate {

// One two-level command: its masters and their lines over the same date
// range, opened by the records and related by a key column. The lines are
// only those of the masters the range chooses.
//
// Ownership: the command owns its last result (both recordsets and the
// two-level rows over them) until Close or the next Execute; the rows it
// hands out are borrowed until then.
class ShapedCommand {
public:
    struct Shape {
        QString name;  // the command, as designs name their data member
        QString child; // the detail level, as designs name their detail member
        QString key;   // the relation column, the same in master and lines
        // Opens the range's masters and lines, first and last day included.
        std::function<void(db::Recordset &masters, db::Recordset &lines, db::Connection &connection, const QDate &first,
                           const QDate &last)>
            open;
    };

    explicit ShapedCommand(Shape shape);

    const QString &Name() const { return shape_.name; }
    const QString &ChildName() const { return shape_.child; }

    // Sets the parameter "DateFrom" or "DateTo", named in any letter case, to
    // a day or its "dd mmm yyyy" text; the value stays for later runs.
    // Raises db::errors::ItemNotFound for any other name.
    void SetParameter(const QString &name, const core::Value &value);

    // Opens both on the connection (the session's unless one is given) with
    // the two days bound as dates and relates them. Raises Type mismatch (13)
    // for a value that is not a day, Invalid use of Null (94) for one never
    // set, and what the database raises.
    void Execute();
    void Execute(db::Connection &connection);
    // The last result; ObjectClosed (3704) when there is none.
    const report::DataSource &Rows() const;
    void Close();

private:
    Shape shape_;
    core::Value from_, to_;
    db::Recordset masters_, lines_;
    std::unique_ptr<report::RecordsetSource> rows_;
};

// The commands ItemMaster (lines ItemDetail), ItemNotTakenOut (ItemByLine),
// PropertryMaster (PropertryDetail) and PropertyNotReturn (PropertyByLine).
class DataEnvironment {
public:
    DataEnvironment();

    // The command of that name in any letter case; ItemNotFound otherwise.
    ShapedCommand &Commands(const QString &name);

private:
    std::deque<ShapedCommand> commands_;
};

// The program's one data environment, made on first use.
DataEnvironment &GateDataEnvironment();

} // namespace desk::gate
