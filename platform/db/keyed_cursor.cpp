/*
 * Browses a table one row at a time: each move builds a SELECT for the single neighbouring row,
 * opens it in row_ and keeps that row's key in at_ as the starting point of the next move. place_
 * and empty_ record where the cursor stands, because an empty row_ can't tell the front from the
 * end. The public moves choose a direction by place_ and leave the reading to Read, which gets its
 * condition and values from Where. Writes go through row_ and then bring at_ and place_ into line.
 * The Connection must outlive the browse, since just a pointer to it is kept.
 */
#include "platform/db/keyed_cursor.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/lost_outcome.h"

#include "platform/core/runtime_error.h"

namespace db {

void KeyedCursor::Open(Connection &connection, const QString &table, const QStringList &columns, const QString &key,
                       const QString &where)
{
    if (open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    connection_ = &connection;
    table_ = table;
    columns_ = columns.join(QStringLiteral(", "));
    key_ = key;
    where_ = where;
    narrowed_.reset();
    at_ = core::Value();
    // The empty read gives row_ the columns without fetching a row, so Add works before the first
    // move and a move past the end can raise through row_. open_ is set after it, so a read that
    // raises leaves the cursor closed.
    row_.Open(EmptyRead(), {}, connection);
    place_ = Place::After;
    empty_ = false;
    open_ = true;
}

void KeyedCursor::Close()
{
    // row_ can be closed while the cursor is open, when a statement in Read or Add raised while
    // reopening it; closing it again would raise ObjectClosed.
    if (row_.IsOpen())
        row_.Close();
    open_ = false;
    connection_ = nullptr;
    narrowed_.reset();
}

QString KeyedCursor::EmptyRead() const { return QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns_, table_); }

void KeyedCursor::RequireOpen() const
{
    if (!open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

bool KeyedCursor::Bof() const
{
    RequireOpen();
    return place_ == Place::Before || empty_;
}

bool KeyedCursor::Eof() const
{
    RequireOpen();
    return place_ == Place::After || empty_;
}

// Joins the condition, the narrowing and the caller's terms. With where_ "Active = 1", Team
// narrowed to x and the term "Id > ?" for A1, it returns " WHERE (Active = 1) AND Team = ? AND Id
// > ?" and params holds x, A1.
QString KeyedCursor::Where(QStringList terms, Params &params) const
{
    Params values;
    if (narrowed_) {
        terms.prepend(narrowed_->first + QStringLiteral(" = ?"));
        values.push_back(narrowed_->second);
    }
    // The brackets keep an OR inside the condition from splitting the terms joined to it by AND.
    if (!where_.isEmpty())
        terms.prepend(QStringLiteral("(%1)").arg(where_));
    // The narrowing's mark comes before those of the terms, so its value goes in front of what the
    // caller already put in params.
    params.insert(params.begin(), values.begin(), values.end());
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void KeyedCursor::Read(Toward toward)
{
    QStringList terms;
    Params params;
    const bool fromKey = toward == Toward::Forward || toward == Toward::Back;
    if (fromKey) {
        terms << key_ + (toward == Toward::Forward ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
        params.push_back(at_);
    }
    const QString where = Where(terms, params);
    const bool ascending = toward == Toward::Start || toward == Toward::Forward;
    // One call of arg fills all five places at once, so a "%1" inside the condition stays as it
    // is. Turning the order round for Back and End makes the first row the nearest one: from b2,
    // Back asks for Id < b2 descending and gets A1.
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5 LIMIT 1")
                            .arg(columns_, table_, where, key_, ascending ? QString() : QStringLiteral(" DESC"));
    row_.Close();
    row_.Open(sql, params, *connection_);
    if (!row_.Eof()) {
        // A copy, since row_ loses its values when closed and the key of a deleted row is still
        // needed for the next step.
        at_ = row_.Field(key_);
        place_ = Place::On;
        empty_ = false;
        return;
    }
    // Past the end the move went toward; from neither a row nor a deleted
    // one, nothing at all is there.
    place_ = ascending ? Place::After : Place::Before;
    empty_ = !fromKey;
}

void KeyedCursor::MoveFirst()
{
    RequireOpen();
    Read(Toward::Start);
}

void KeyedCursor::MoveLast()
{
    RequireOpen();
    Read(Toward::End);
}

void KeyedCursor::MoveNext()
{
    RequireOpen();
    // Past the end, or in an empty set: NoCurrentRecord, as a recordset.
    if (Eof())
        return row_.MoveNext();
    // The Eof check above has already dealt with After. Before reads from the start and ignores
    // at_, which may hold a key from an earlier read.
    switch (place_) {
    case Place::After: break;
    case Place::Before: Read(Toward::Start); break;
    case Place::On:
    case Place::Deleted: Read(Toward::Forward); break;
    }
}

void KeyedCursor::MovePrevious()
{
    RequireOpen();
    if (Bof())
        return row_.MovePrevious();
    switch (place_) {
    case Place::Before: break;
    case Place::After: Read(Toward::End); break;
    case Place::On:
    case Place::Deleted: Read(Toward::Back); break;
    }
}

void KeyedCursor::Narrow(const QString &column, const core::Value &value)
{
    RequireOpen();
    // Takes the place of an earlier narrowing; the two are not combined.
    narrowed_.emplace(column, value);
    Read(Toward::Start);
}

void KeyedCursor::Widen()
{
    RequireOpen();
    narrowed_.reset();
    // The rows of every value lie on either side of the one stood on.
    if (empty_) {
        empty_ = false;
        place_ = Place::After;
    }
}

const core::Value &KeyedCursor::Field(const QString &name) const
{
    RequireOpen();
    return row_.Field(name);
}

std::vector<core::Value> KeyedCursor::FirstValues(const QString &column, int count)
{
    RequireOpen();
    Params params;
    const QString where = Where({}, params);
    // LIMIT has the last mark in the statement, so count follows the values Where added.
    params.push_back(count);
    Recordset rs;
    rs.Open(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?").arg(column, table_, where, key_), params,
            *connection_, CursorType::ForwardOnly, LockType::ReadOnly);
    std::vector<core::Value> values;
    for (; !rs.Eof(); rs.MoveNext())
        values.push_back(rs.Field(0));
    return values;
}

void KeyedCursor::Add(const Fields &fields)
{
    RequireOpen();
    row_.AddNew();
    // When Write raises, at_ and place_ are not touched and the cursor stays where it was.
    const bool lost = Write(fields, true);
    at_ = row_.Field(key_);
    // A new row taken as stored after a lost outcome lacks what the server
    // filled in (its generated key, by which it is written next): it is read
    // again as stored.
    if (lost) {
        row_.Close();
        row_.Open(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns_, table_, key_), {at_}, *connection_);
    }
    place_ = Place::On;
    empty_ = false;
}

void KeyedCursor::UpdateCurrent(const Fields &fields)
{
    RequireOpen();
    Write(fields, false);
    // The key may have been among the fields written; the next move then goes on from its new
    // value.
    at_ = row_.Field(key_);
}

void KeyedCursor::DeleteCurrent()
{
    RequireOpen();
    const core::Value key = row_.Field(key_);
    // For a delete, stored means the row is gone, so the lookup answers true when no row has the
    // key.
    DeletedOrLookedUp(
        row_,
        [&] {
            return connection_->ExecuteScalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table_, key_), {key})
                .IsNull();
        },
        QStringLiteral("record"));
    place_ = Place::Deleted;
}

// Returns true only for a write found by the lookup: lost is set when the lookup runs, and a
// lookup that answers no ends in a raise.
bool KeyedCursor::Write(const Fields &fields, bool added)
{
    bool lost = false;
    try {
        for (const auto &[name, value] : fields)
            row_.SetField(name, value);
        // A write whose outcome was lost is looked up as written: every
        // value the row holds, but for a new row those the server fills in
        // (its generated key, its defaults), still Null here.
        UpdatedOrLookedUp(
            row_,
            [&] {
                lost = true;
                QStringList same;
                Params params;
                for (int i = 0; i < row_.FieldCount(); ++i) {
                    if (added && row_.Field(i).IsNull())
                        continue;
                    // Field reads the pending edit here, which the failed write has left in place.
                    // Each term is paired with one value, in column order.
                    same << connection_->dialect().SameAs(row_.FieldName(i), row_.Type(i));
                    params.push_back(row_.Field(i));
                }
                return !connection_
                            ->ExecuteScalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                                                .arg(table_, same.join(QStringLiteral(" AND "))),
                                            params)
                            .IsNull();
            },
            QStringLiteral("record"));
    } catch (const core::RuntimeError &) {
        // SetField can raise before an edit has begun, as it does without a current row. An edit
        // left pending would be written by the next AddNew.
        if (row_.EditInProgress())
            row_.CancelUpdate();
        throw;
    }
    return lost;
}

} // namespace db
