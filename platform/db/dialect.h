#pragma once

#include "datalink.h"
#include "fieldtype.h"

#include "core/value.h"

#include <QString>
#include <QVariant>

class QSqlError;

namespace db {

// Everything that differs between the two engines, in one place. Statements
// are written once, for both, with positional '?' parameters; the layer passes
// them through rewrite() before preparing them.
class Dialect {
public:
    explicit Dialect(Engine engine) : engine_(engine) {}

    Engine engine() const { return engine_; }

    // Expands the placeholders of a statement:
    //   {first12(col)}  the first 12 characters of a text column, case rule
    //                   kept, exactly the expression of the 12-character
    //                   indexes (SQLite "substr(col, 1, 12) COLLATE NOCASE",
    //                   PostgreSQL "lower(left(col, 12))");
    //   {first12(?)}    the same expression over a parameter.
    // A 12-character lookup is written "WHERE {first12(Id)} = {first12(?)}".
    // col is a plain column name, optionally table-qualified, from the
    // program's own constants. Text without placeholders is returned as is.
    QString rewrite(const QString &sql) const;

    // The expression for the first 12 characters of operand (a column name or
    // "?"), as rewrite() puts it in.
    QString first12(const QString &operand) const;

    // A null-safe equality between a column and the next parameter, for the
    // original-value checks of a write-back. SQLite compares date and time
    // columns by their value, so that "09:30" in the file matches 09:30:00.
    QString sameAs(const QString &column, FieldType type) const;

    // The value to bind for a parameter: dates as "YYYY-MM-DD", times as
    // "HH:MM:SS", Yes/No as 0 or 1, Null as a null of no particular type.
    QVariant bindValue(const core::Value &value) const;

    // The error number for a failed statement: ErrorsOccurred for a missing
    // table or column, Unspecified otherwise.
    long errorNumber(const QSqlError &error) const;

    // The Qt Sql driver name.
    QString driverName() const;

private:
    Engine engine_;
};

} // namespace db
