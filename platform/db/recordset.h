#pragma once

#include "platform/db/fieldtype.h"
#include "platform/db/params.h"

#include "platform/core/value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;
class RowSpool;
struct WriteBack;

// Accepted for the callers' sake and ignored: every recordset is a client-side
// copy that can be navigated both ways and is written back optimistically.
enum class CursorType { ForwardOnly, Keyset, Dynamic, Static };
enum class LockType { ReadOnly, Pessimistic, Optimistic, BatchOptimistic };

// Values of AbsolutePosition when there is no current row.
inline constexpr qint64 PosBOF = -2;
inline constexpr qint64 PosEOF = -3;

// A client-side copy of a query's rows, or an in-memory set of rows.
//
// Spooled: a recordset set so before Open keeps the query's rows in a
// temporary file rather than in memory (row_spool.h), for a set of many rows
// read in order such as a report's. It navigates, filters and requeries as
// any other, is read-only (writes raise NotAllowed), and a value it returns
// by reference stays valid until two other blocks of rows have been read.
//
// Ownership: a recordset opened on a connection borrows it, from Open to
// Close or destruction, and never owns it: the connection must outlive the
// recordset (connection.h says what happens when it does not). Row counts
// and positions are 64-bit.
//
// States: Closed -> Open (Open) -> Closed (Close, destructor). While open the
// position is BOF, on a row, or EOF; an empty set is BOF and EOF at once.
// Setting a field starts an edit of the current row (AddNew one of a new
// row); Update writes it, CancelUpdate drops it, a move writes it first.
//
// Writing back: a recordset opened on a connection can be changed when its
// SELECT reads one table ("SELECT ... FROM <table> [WHERE ...] ...", no join)
// and its columns include that table's primary key (RowId in the tables that
// have no key of their own). Update writes only the changed columns, by key,
// with the original value of each changed column in the WHERE clause; Delete
// deletes by key with all original values. When no row matches, another
// connection changed or deleted it: errors::RowChanged, and the copy keeps the
// edit so the caller can cancel it. A new row is inserted with the fields
// set, and the stored row (AutoNumber key and defaults included) is read back.
// Other recordsets raise NotAllowed on a write.
//
// Fields are found by name in any letter case; an unknown name or index
// raises ItemNotFound; reading a field without a current row raises
// NoCurrentRecord. Methods other than Open raise ObjectClosed on a closed set.
class Recordset {
public:
    // A row of the recordset as a filter sees it.
    class Row {
    public:
        const core::Value &operator[](const QString &name) const;
        const core::Value &operator[](int index) const;

    private:
        friend class Recordset;
        Row(const Recordset &set, qint64 row) : set_(set), row_(row) {}
        const Recordset &set_;
        qint64 row_;
    };
    using Filter = std::function<bool(const Row &)>;

    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Runs the query on the connection and keeps a copy of its rows,
    // positioned on the first. Raises what the connection raises.
    void Open(const QString &sql, const Params &params, Connection &connection, CursorType cursor = CursorType::Keyset,
              LockType lock = LockType::Optimistic);
    void Open(const QString &sql, Connection &connection, CursorType cursor = CursorType::Keyset,
              LockType lock = LockType::Optimistic);
    // Opens an in-memory recordset with the fields appended so far, no rows.
    void Open();
    void Close();
    bool IsOpen() const { return open_; }

    // Whether the next Open of a query keeps its rows in a temporary file;
    // only while closed, and kept across Close.
    void SetSpooled(bool spooled);
    bool IsSpooled() const { return spooled_; }

    // Declares a field of an in-memory recordset; only while closed.
    void AppendField(const QString &name, FieldType type);

    // Navigation over the rows the filter lets through. MoveNext at EOF and
    // MovePrevious at BOF raise NoCurrentRecord; MoveFirst and MoveLast on
    // an empty set leave it at BOF and EOF.
    bool Bof() const; // not BOF/EOF: the C library defines EOF as a macro
    bool Eof() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // 1-based position of the current row, PosBOF or PosEOF.
    qint64 AbsolutePosition() const;
    void SetAbsolutePosition(qint64 position);
    qint64 RecordCount() const;
    // The record count as a 16-bit integer; Overflow (6) above 32767.
    short RecordCount16() const;

    int FieldCount() const { return int(names_.size()); }
    const QString &FieldName(int index) const;
    QStringList FieldNames() const;
    FieldType Type(int index) const;
    int FieldIndex(const QString &name) const; // ItemNotFound when absent

    const core::Value &Field(const QString &name) const;
    const core::Value &Field(int index) const;
    void SetField(const QString &name, const core::Value &value);
    void SetField(int index, const core::Value &value);

    void AddNew();
    void Update();
    void CancelUpdate();
    // Deletes the current row at once. The position stays on the deleted row
    // (no current record) until the next move; MoveNext goes to the row after.
    void Delete();
    bool EditInProgress() const { return edit_ != Edit::None; }

    // Right after an Update or Delete that raised errors::OutcomeUnknown and
    // that a look-up found the server kept (db::UpdatedOrLookedUp and
    // db::DeletedOrLookedUp): the copy takes the write as done, as after a
    // success, rather than keep an edit the server already has. A new row
    // keeps the fields as set: what the server gave it besides (an
    // AutoNumber key, defaults) is read only by opening the set again.
    // NotAllowed without an edit (for AcceptLostUpdate) or with one (for
    // AcceptLostDelete).
    void AcceptLostUpdate();
    void AcceptLostDelete();

    // Runs the query again; the filter stays in force.
    void Requery();

    // Keeps only the rows the predicate accepts, positioned on the first;
    // ClearFilter shows every row again.
    void SetFilter(Filter filter);
    void ClearFilter();
    bool IsFiltered() const { return bool(filter_); }

    // Read-only view of the rows the filter lets through, for binding:
    // row 0 .. RecordCount()-1, column 0 .. FieldCount()-1.
    const core::Value &ValueAt(qint64 row, int column) const;

private:
    friend class Connection;
    enum class Edit { None, Change, Add };

    void Load();
    void Reset();
    void ApplyFilter();
    void RequireOpen() const;
    void RequireCurrent() const;
    void RequireWritable() const;
    void FinishPendingEdit();
    void WriteChange();
    void WriteNew();
    // What a written edit or delete leaves in the copy.
    void KeepEdit();
    void DropCurrent();
    const WriteBack &writeBack();
    // Runs a write-back statement; RowChanged when it matched no row.
    void WriteRow(const QString &sql, const Params &params);
    const core::Value &Stored(qint64 row, int column) const;
    qint64 CurrentRow() const { return visible_[size_t(pos_)]; }
    // The borrowed connection, for database work; ObjectClosed when it has
    // been destroyed (and an assertion in debug builds: a use after free).
    Connection &connection() const;
    void ReleaseConnection();
    // Called by the connection as it is destroyed while this set is open.
    void ConnectionGone();

    Connection *connection_ = nullptr; // borrowed while open on a query
    bool fromQuery_ = false;           // the fields are a query's, not declared
    bool connectionGone_ = false;
    QString sql_;
    Params params_;
    bool open_ = false;

    std::vector<QString> names_;
    std::vector<FieldType> types_;
    struct NameIndex;
    std::unique_ptr<NameIndex> index_;

    bool spooled_ = false;
    std::unique_ptr<RowSpool> spool_; // the rows of a spooled query, else in values_
    std::vector<core::Value> values_; // rows one after another, deleted rows included
    std::vector<bool> deleted_;
    std::vector<qint64> visible_; // stored rows the filter lets through, in order
    qint64 pos_ = 0;              // into visible_; -1 BOF, size EOF
    bool onDeleted_ = false;
    Filter filter_;

    Edit edit_ = Edit::None;
    std::vector<core::Value> buffer_;
    std::vector<bool> changed_;

    std::unique_ptr<WriteBack> writeBack_;
};

} // namespace db
