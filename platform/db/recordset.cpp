/*
 * Holds the result of a query, or a set built in memory, and lets callers move over it, edit it
 * and write changes back. Load copies the rows into values_ or a spool, deleted_ marks stored rows
 * as gone, visible_ lists those to show, and pos_ is an index into visible_, with -1 before the
 * first. An edit is made in buffer_, with changed_ marking its columns; Update sends it to the
 * server before KeepEdit stores it. Moving, adding and filtering first write a pending edit, while
 * Close, Requery and Delete drop it.
 */
#include "platform/db/recordset.h"

#include "platform/db/columns.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/row_spool.h"
#include "platform/db/writeback.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cassert>

namespace db {

namespace {

[[noreturn]] void NoCurrent()
{
    Raise(errors::NoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                  "Requested operation requires a current record."));
}

} // namespace

// Field lookup by name: callers spell a name the same way each time, so the
// exact spelling is remembered after the first case-insensitive search.
struct Recordset::NameIndex {
    QHash<QString, int> spellings;
};

Recordset::Recordset() : index_(std::make_unique<NameIndex>()) {}
// Detaches from the connection, which would otherwise keep a pointer to a recordset that no longer
// exists.
Recordset::~Recordset() { ReleaseConnection(); }

// Tells a connection that was destroyed, a mistake in the program caught by the assertion in debug
// builds, from one that was released, which raises ObjectClosed.
Connection &Recordset::connection() const
{
    assert(!connectionGone_ &&
           "a recordset was used after its connection was destroyed: the connection must outlive it");
    if (!connection_)
        Raise(errors::ObjectClosed, QStringLiteral("The connection of this recordset is closed."));
    return *connection_;
}

void Recordset::ReleaseConnection()
{
    if (connection_)
        connection_->Detach(this);
    connection_ = nullptr;
}

// Forgets the connection without calling Detach on it, unlike ReleaseConnection. Rows already
// loaded don't need it, but a write does.
void Recordset::ConnectionGone()
{
    connection_ = nullptr;
    connectionGone_ = true;
}

const core::Value &Recordset::Row::operator[](const QString &name) const
{
    return set_.Stored(row_, set_.FieldIndex(name));
}

const core::Value &Recordset::Row::operator[](int index) const
{
    if (index < 0 || index >= set_.FieldCount())
        Raise(errors::ItemNotFound, QStringLiteral("Item cannot be found in the collection."));
    return set_.Stored(row_, index);
}

// The cursor and lock types are accepted and ignored: the rows are always loaded whole. sql_ and
// params_ are kept for Requery, and the old write plan is dropped because it belongs to the
// previous statement.
void Recordset::Open(const QString &sql, const Params &params, Connection &connection, CursorType, LockType)
{
    if (open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    connection.RequireOpen();
    // Set before Load, which reaches the connection through connection(). When Load raises it is
    // cleared again, and Attach comes after, so a failed open leaves nothing to detach.
    connection_ = &connection;
    connectionGone_ = false;
    fromQuery_ = true;
    sql_ = sql;
    params_ = params;
    writeBack_.reset();
    filter_ = nullptr;
    try {
        Load();
    } catch (const core::RuntimeError &) {
        connection_ = nullptr;
        throw;
    }
    connection.Attach(this);
    open_ = true;
}

void Recordset::Open(const QString &sql, Connection &connection, CursorType cursor, LockType lock)
{
    Open(sql, {}, connection, cursor, lock);
}

// Opens an in-memory set with no rows, over the fields declared by AppendField. With fromQuery_
// false, Update and Delete change the stored rows and send nothing to a server.
void Recordset::Open()
{
    if (open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    fromQuery_ = false;
    filter_ = nullptr;
    Reset();
    ApplyFilter();
    open_ = true;
}

void Recordset::Close()
{
    RequireOpen();
    // A pending edit is dropped here, not written as it is by a move.
    edit_ = Edit::None;
    open_ = false;
    Reset();
    filter_ = nullptr;
    ReleaseConnection();
    if (fromQuery_) {
        // A query's fields belong to the query; an in-memory set keeps its
        // declared fields for the next Open.
        names_.clear();
        types_.clear();
        index_->spellings.clear();
    }
}

void Recordset::SetSpooled(bool spooled)
{
    if (open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    // Takes effect at the next Load. A spooled set can be read but not edited, as RequireWritable
    // refuses it.
    spooled_ = spooled;
}

const core::Value &Recordset::Stored(qint64 row, int column) const
{
    if (spool_)
        return spool_->At(row, column);
    // Rows lie one after another in a single array: with 3 columns, row 2, column 1 is at 2 * 3 +
    // 1 = 7.
    return values_[size_t(row) * names_.size() + size_t(column)];
}

void Recordset::AppendField(const QString &name, FieldType type)
{
    if (open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    // A query whose open failed partway can leave its columns behind; they must go before the
    // first declared field is added.
    if (fromQuery_) {
        fromQuery_ = false;
        names_.clear();
        types_.clear();
        index_->spellings.clear();
    }
    names_.push_back(name);
    types_.push_back(type);
}

// Clears rows, position and edit but keeps the fields and the filter, which Requery and an
// in-memory set still need.
void Recordset::Reset()
{
    spool_.reset();
    values_.clear();
    deleted_.clear();
    visible_.clear();
    buffer_.clear();
    changed_.clear();
    pos_ = 0;
    onDeleted_ = false;
    edit_ = Edit::None;
}

void Recordset::Load()
{
    testing::CountCall();
    Connection &c = connection();
    // Run comes before Reset, so if it raises during a Requery the rows loaded earlier are still
    // there.
    QSqlQuery &q = c.Run(sql_, params_, true);
    Reset();
    types_ = c.dialect().ColumnTypes(q);
    const QSqlRecord record = q.record();
    names_.resize(types_.size());
    for (int i = 0; i < record.count(); ++i)
        names_[size_t(i)] = record.fieldName(i);
    index_->spellings.clear();
    const int columns = int(names_.size());
    qint64 rows = 0;
    if (spooled_) {
        try {
            spool_ = std::make_unique<RowSpool>(columns);
            while (q.next())
                for (int i = 0; i < columns; ++i)
                    spool_->Add(ReadValue(q.value(i), types_[size_t(i)]));
            spool_->Finish();
        } catch (const core::RuntimeError &) {
            // The rest of the rows are dropped, and the spool with its file.
            q.finish();
            Reset();
            throw;
        }
        rows = spool_->RowCount();
    } else {
        while (q.next())
            for (int i = 0; i < columns; ++i)
                values_.push_back(ReadValue(q.value(i), types_[size_t(i)]));
        // The check for no columns avoids a division by zero; otherwise 6 values in 3 columns make
        // 2 rows.
        rows = columns ? qint64(values_.size()) / columns : 0;
    }
    // A fetch that failed (a statement cancelled) ends the rows early: not a whole set.
    if (const QSqlError error = q.lastError(); error.isValid()) {
        q.finish();
        Reset();
        c.Fail(error);
    }
    q.finish();
    deleted_.assign(size_t(rows), false);
    ApplyFilter();
}

// Rebuilds visible_ from the rows not deleted, in stored order, and goes to the first. The filter
// sees stored values through Row, never a pending edit. With no row left, pos_ 0 counts as BOF and
// EOF at once.
void Recordset::ApplyFilter()
{
    visible_.clear();
    for (qint64 r = 0; r < qint64(deleted_.size()); ++r)
        if (!deleted_[size_t(r)] && (!filter_ || filter_(Row(*this, r))))
            visible_.push_back(r);
    pos_ = 0;
    onDeleted_ = false;
}

void Recordset::RequireOpen() const
{
    if (!open_)
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void Recordset::RequireWritable() const
{
    if (spool_)
        Raise(errors::NotAllowed, QStringLiteral("Operation is not allowed in this context."));
}

void Recordset::RequireCurrent() const
{
    RequireOpen();
    // While a row is being added, buffer_ serves as the current record, even in an empty set.
    if (edit_ == Edit::Add)
        return;
    if (onDeleted_ || Bof() || Eof())
        NoCurrent();
}

bool Recordset::Bof() const
{
    RequireOpen();
    return visible_.empty() || pos_ < 0;
}

bool Recordset::Eof() const
{
    RequireOpen();
    return visible_.empty() || pos_ >= qint64(visible_.size());
}

// Writes the edit a caller left open before moving on. When Update raises, the move doesn't take
// place and the edit is still pending.
void Recordset::FinishPendingEdit()
{
    if (edit_ != Edit::None)
        Update();
}

void Recordset::MoveFirst()
{
    RequireOpen();
    FinishPendingEdit();
    pos_ = 0;
    onDeleted_ = false;
}

void Recordset::MoveLast()
{
    RequireOpen();
    FinishPendingEdit();
    pos_ = visible_.empty() ? 0 : qint64(visible_.size()) - 1;
    onDeleted_ = false;
}

void Recordset::MoveNext()
{
    RequireOpen();
    FinishPendingEdit();
    // With stored rows 0, 1, 2 and pos_ 1, a delete leaves 0, 2 in visible_, and pos_ 1 already
    // means row 2. After deleting the last row, pos_ equals the size, which is EOF.
    if (onDeleted_) {
        // The rows after a deleted one have moved up into its place.
        onDeleted_ = false;
        return;
    }
    if (Eof())
        NoCurrent();
    ++pos_;
}

void Recordset::MovePrevious()
{
    RequireOpen();
    FinishPendingEdit();
    // Deleting the only row makes Bof true, yet the first step back must still succeed; it takes
    // pos_ to -1. From past the end, the decrement lands on the last row.
    if (!onDeleted_ && Bof())
        NoCurrent();
    onDeleted_ = false;
    --pos_;
}

qint64 Recordset::AbsolutePosition() const
{
    // Asked first, so an empty set, which is at both ends, reports PosBOF.
    if (Bof())
        return PosBOF;
    if (Eof())
        return PosEOF;
    return pos_ + 1;
}

void Recordset::SetAbsolutePosition(qint64 position)
{
    RequireOpen();
    // Checked before the pending edit is written: a bad position leaves the edit open, and a row
    // still being added doesn't count yet.
    if (position < 1 || position > qint64(visible_.size()))
        Raise(errors::OutOfRange, QStringLiteral("Arguments are of the wrong type, are out of acceptable range, "
                                                 "or are in conflict with one another."));
    FinishPendingEdit();
    pos_ = position - 1;
    onDeleted_ = false;
}

qint64 Recordset::RecordCount() const
{
    RequireOpen();
    return qint64(visible_.size());
}

short Recordset::RecordCount16() const
{
    const qint64 n = RecordCount();
    // The largest short is 32767, so 32768 rows raise Overflow instead of wrapping to a negative
    // count.
    if (n > std::numeric_limits<short>::max())
        Raise(core::errors::Overflow, QStringLiteral("Overflow"));
    return short(n);
}

const QString &Recordset::FieldName(int index) const
{
    if (index < 0 || index >= FieldCount())
        Raise(errors::ItemNotFound, QStringLiteral("Item cannot be found in the collection."));
    return names_[size_t(index)];
}

QStringList Recordset::FieldNames() const { return QStringList(names_.begin(), names_.end()); }

FieldType Recordset::Type(int index) const
{
    // Called for its range check alone, as in Field and SetField.
    FieldName(index);
    return types_[size_t(index)];
}

// Finds the first column whose name matches in any letter case, so of two columns with one name
// the earlier wins. The spelling is then remembered with its index, which is why spellings must be
// cleared whenever names_ is replaced.
int Recordset::FieldIndex(const QString &name) const
{
    if (const auto it = index_->spellings.constFind(name); it != index_->spellings.cend())
        return it.value();
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
            index_->spellings.insert(name, int(i));
            return int(i);
        }
    }
    Raise(errors::ItemNotFound, QStringLiteral("Item cannot be found in the collection "
                                               "corresponding to the requested name or ordinal: %1")
                                    .arg(name));
}

// During an edit this gives the edited value, otherwise the stored one. The reference points into
// the recordset's own storage, so copy the value if it is needed after a write or Close.
const core::Value &Recordset::Field(int index) const
{
    RequireCurrent();
    FieldName(index);
    if (edit_ != Edit::None)
        return buffer_[size_t(index)];
    return Stored(CurrentRow(), index);
}

const core::Value &Recordset::Field(const QString &name) const { return Field(FieldIndex(name)); }

void Recordset::SetField(const QString &name, const core::Value &value) { SetField(FieldIndex(name), value); }

void Recordset::SetField(int index, const core::Value &value)
{
    RequireCurrent();
    RequireWritable();
    FieldName(index);
    // Converted before an edit is started, so a value that can't be converted leaves the recordset
    // as it was.
    core::Value converted = CoerceValue(value, types_[size_t(index)]);
    if (edit_ == Edit::None) {
        const qint64 row = CurrentRow();
        // The edit works on a copy of the whole row, with 3 columns and row 2 the values 6 to 8,
        // while values_ keeps the originals the update statement needs.
        buffer_.assign(values_.begin() + row * FieldCount(), values_.begin() + (row + 1) * FieldCount());
        changed_.assign(names_.size(), false);
        edit_ = Edit::Change;
    }
    buffer_[size_t(index)] = std::move(converted);
    changed_[size_t(index)] = true;
}

void Recordset::AddNew()
{
    RequireOpen();
    RequireWritable();
    FinishPendingEdit();
    // Each field starts as Null and unmarked. pos_ isn't moved, so CancelUpdate returns to the row
    // stood on before.
    buffer_.assign(names_.size(), core::Value());
    changed_.assign(names_.size(), false);
    edit_ = Edit::Add;
}

void Recordset::CancelUpdate()
{
    RequireOpen();
    edit_ = Edit::None;
    buffer_.clear();
    changed_.clear();
}

// Works out at the first write, and then keeps, which table and key a row is written by. A refusal
// is kept too, so each later write raises it without asking for the primary key again.
const WriteBack &Recordset::writeBack()
{
    if (!writeBack_) {
        const QString table = SingleTableOf(sql_);
        const QStringList key = table.isEmpty() ? QStringList() : connection().PrimaryKey(table);
        writeBack_ = std::make_unique<WriteBack>(PlanWriteBack(table, names_, key));
    }
    if (!writeBack_->refusal.isEmpty())
        Raise(errors::NotAllowed, writeBack_->refusal);
    return *writeBack_;
}

void Recordset::Update()
{
    RequireOpen();
    if (edit_ == Edit::None)
        return;
    // A changed row with no column marked sends nothing, but a new row is inserted even if no
    // field was set.
    const bool anyChange = std::find(changed_.begin(), changed_.end(), true) != changed_.end();
    if (fromQuery_ && (edit_ == Edit::Add || anyChange)) {
        if (edit_ == Edit::Add)
            WriteNew();
        else
            WriteChange();
    }
    // Reached only when the write didn't raise, so after a failure the edit is still pending for
    // the caller to cancel or to accept as lost.
    KeepEdit();
}

void Recordset::AcceptLostUpdate()
{
    RequireOpen();
    if (edit_ == Edit::None)
        Raise(errors::NotAllowed, QStringLiteral("Operation is not allowed in this context."));
    KeepEdit();
}

// Stores the edit in memory. A new row goes to the end and becomes current, whatever the filter or
// the query's order says; values_, deleted_ and visible_ must grow together. A changed row
// replaces its old values in place.
void Recordset::KeepEdit()
{
    if (edit_ == Edit::Add) {
        values_.insert(values_.end(), buffer_.begin(), buffer_.end());
        deleted_.push_back(false);
        visible_.push_back(qint64(deleted_.size()) - 1);
        pos_ = qint64(visible_.size()) - 1;
    } else {
        std::move(buffer_.begin(), buffer_.end(), values_.begin() + CurrentRow() * FieldCount());
    }
    onDeleted_ = false;
    CancelUpdate();
}

void Recordset::WriteChange()
{
    const WriteBack &plan = writeBack();
    // Carries the original values next to the edited ones, so the statement can look for the row
    // as it was read.
    const RowChange row{names_, types_, &values_[size_t(CurrentRow() * FieldCount())], buffer_, changed_};
    const Statement s = UpdateStatement(plan, connection().dialect(), row);
    WriteRow(s.sql, s.params);
}

void Recordset::WriteRow(const QString &sql, const Params &params)
{
    testing::CountCall();
    QSqlQuery &q = connection().Run(sql, params, true);
    // Read before finish, after which the query is no longer active and has no count to give.
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0)
        Raise(errors::RowChanged, QStringLiteral("Row cannot be located for updating. "
                                                 "Some values may have been changed since it was last read."));
}

void Recordset::WriteNew()
{
    const WriteBack &plan = writeBack();
    // A new row has no original values, hence the null pointer.
    const RowChange row{names_, types_, nullptr, buffer_, changed_};
    const Statement s = InsertStatement(plan, row);
    testing::CountCall();
    QSqlQuery &q = connection().Run(s.sql, s.params, true);
    // Take the row as stored, with its AutoNumber key and defaults.
    if (q.next()) {
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            // Returned columns are matched by name, as their order may differ from the set's, and
            // one the set doesn't hold is passed over. KeepEdit then stores the completed buffer_.
            for (size_t f = 0; f < names_.size(); ++f)
                if (names_[f].compare(name, Qt::CaseInsensitive) == 0)
                    buffer_[f] = ReadValue(q.value(i), types_[f]);
        }
    }
    q.finish();
}

void Recordset::Delete()
{
    RequireCurrent();
    RequireWritable();
    // RequireCurrent lets a row being added through, but it isn't stored yet and so can't be
    // deleted.
    if (edit_ == Edit::Add)
        NoCurrent();
    CancelUpdate();
    const qint64 row = CurrentRow();
    if (fromQuery_) {
        const WriteBack &plan = writeBack();
        // A delete has no new values, so it passes an empty buffer and marks no column as changed.
        const std::vector<bool> none(names_.size(), false);
        const std::vector<core::Value> noValues;
        const RowChange change{names_, types_, &values_[size_t(row * FieldCount())], noValues, none};
        const Statement s = DeleteStatement(plan, connection().dialect(), change);
        WriteRow(s.sql, s.params);
    }
    DropCurrent();
}

void Recordset::AcceptLostDelete()
{
    RequireCurrent();
    RequireWritable();
    if (edit_ != Edit::None)
        Raise(errors::NotAllowed, QStringLiteral("Operation is not allowed in this context."));
    DropCurrent();
}

// Only marks the stored row, so the indexes of the others stay valid. pos_ is left alone and now
// points at the row that followed; onDeleted_ tells the moves about it.
void Recordset::DropCurrent()
{
    const qint64 row = CurrentRow();
    deleted_[size_t(row)] = true;
    visible_.erase(visible_.begin() + pos_);
    onDeleted_ = true;
}

void Recordset::Requery()
{
    RequireOpen();
    if (!fromQuery_)
        Raise(errors::NotAllowed, QStringLiteral("Operation is not allowed in this context."));
    // The edit is given up, not written. Load then runs the same statement with the same values,
    // applies the filter still set and goes to the first row.
    edit_ = Edit::None;
    Load();
}

void Recordset::SetFilter(Filter filter)
{
    RequireOpen();
    // The pending edit is written before the filter changes, because ApplyFilter moves the
    // position and judges rows by their stored values.
    FinishPendingEdit();
    filter_ = std::move(filter);
    ApplyFilter();
}

void Recordset::ClearFilter() { SetFilter(nullptr); }

// Reads any shown row without moving. row counts from 0 over the filtered rows, and the value is
// the stored one even while that row is being edited.
const core::Value &Recordset::ValueAt(qint64 row, int column) const
{
    RequireOpen();
    if (row < 0 || row >= qint64(visible_.size()) || column < 0 || column >= FieldCount())
        Raise(errors::ItemNotFound, QStringLiteral("Item cannot be found in the collection."));
    return Stored(visible_[size_t(row)], column);
}

} // namespace db
