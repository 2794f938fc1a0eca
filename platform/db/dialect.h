#pragma once

#include "platform/db/column_kind.h"
#include "platform/db/datalink.h"
#include "platform/db/fieldtype.h"
#include "platform/db/params.h"

#include "platform/core/value.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace core {
class SocketWatch;
}

namespace db {

class Connection;
class DatabaseLock;

// A move of rows from one table into another, inside the caller's
// transaction: the rows of source that meet condition are copied by each
// INSERT ... SELECT and then deleted.
struct RowMove {
    // One INSERT of the move: "INSERT INTO <target> (<columns>) SELECT
    // <values> FROM ", and the condition on the rows it takes ("" for all).
    struct Copy {
        QString insert, rows;
    };
    QString source;
    QString condition; // over source, its parameters given to MoveRows
    std::vector<Copy> copies;
};

// What a move did: the rows its INSERTs copied and the rows it deleted.
struct RowsMoved {
    qint64 copied = 0, deleted = 0;
};

// What a transaction's reads promise. OnFirstWrite: each statement sees
// what other desks have committed before it runs (SQLite all the same takes
// its write lock at the start, so that two writers queue behind each other
// rather than deadlock). Immediate: what the transaction reads stays as it
// read it until it ends, so that it can write from it: SQLite takes the
// write lock at the start and other desks' writes wait or fail meanwhile;
// PostgreSQL reads one snapshot taken at the first statement (repeatable
// read), and a write of this transaction over a row another desk changed
// since fails with errors::Locked, nothing of the transaction kept.
enum class TransactionLock { OnFirstWrite, Immediate };

// Whether Open may create a missing SQLite database file. The desk opens
// Existing only; the tool that makes a database uses Create. PostgreSQL
// databases are never created by Open.
enum class OpenMode { Existing, Create };

// How long the waits of a session may last, from the connection's command
// timeout: no wait of the desk hangs on a busy or silent server.
struct WaitBounds {
    // A statement's run on the server.
    std::chrono::seconds statement{30};
    // A wait for a lock another connection holds (SQLite's busy wait too):
    // half the command timeout, at most 10 seconds, so that a statement
    // held up by a lock says so.
    std::chrono::milliseconds Lock() const
    {
        return std::min<std::chrono::milliseconds>(std::chrono::milliseconds(statement) / 2, std::chrono::seconds(10));
    }
    // The client's wait for any answer of the server: its own time-outs
    // come first while it answers at all.
    std::chrono::seconds Answer() const { return statement + std::chrono::seconds(5); }
};

// Everything that differs between the two engines, in one place: this base
// holds what they share, and one class per engine (dialect_sqlite.cpp,
// dialect_postgres.cpp) overrides the rest. Nothing else in the layer asks
// which engine it runs on.
//
// Statements are written once, for both, with positional '?' parameters; the
// layer passes them through Rewrite() before preparing them.
class Dialect {
public:
    virtual ~Dialect() = default;
    Dialect(const Dialect &) = delete;
    Dialect &operator=(const Dialect &) = delete;

    // The dialect of an engine: one object per engine, for the program's life.
    static const Dialect &Of(Engine engine);

    Engine engine() const { return engine_; }

    // --- Statements

    // Expands the placeholders of a statement:
    //   {first12(col)}  the first 12 characters of a text column, case rule
    //                   kept, exactly the expression of the 12-character
    //                   indexes (SQLite "substr(col, 1, 12) COLLATE NOCASE",
    //                   PostgreSQL "lower(left(col, 12))");
    //   {first12(?)}    the same expression over a parameter.
    // A 12-character lookup is written "WHERE {first12(Id)} = {first12(?)}".
    // col is a plain column name, optionally table-qualified, from the
    // program's own constants. Text without placeholders is returned as is.
    QString Rewrite(const QString &sql) const;

    // The expression for the first 12 characters of operand (a column name or
    // "?"), as Rewrite() puts it in.
    virtual QString First12(const QString &operand) const = 0;

    // A null-safe equality between a column and the next parameter, for the
    // original-value checks of a write-back. SQLite compares date and time
    // columns by their value, so that "09:30" in the file matches 09:30:00.
    virtual QString SameAs(const QString &column, FieldType type) const = 0;

    // The value to bind for a parameter: dates as "YYYY-MM-DD", times as
    // "HH:MM:SS", Yes/No as 0 or 1, Null as a null of no particular type.
    QVariant BindValue(const core::Value &value) const;

    // Whether a statement without parameters runs as it stands rather than
    // prepared (PostgreSQL prepares only queries and row changes, not DDL or
    // SET).
    virtual bool RunsUnprepared() const = 0;

    // The error number for a failed statement: ErrorsOccurred for a missing
    // table or column, errors::DuplicateKey for a value a unique index holds
    // already, errors::Locked for a lock or statement wait that ran out or
    // a row changed under an Immediate transaction (TransactionLock),
    // Unspecified otherwise.
    virtual long ErrorNumber(const QSqlError &error) const = 0;

    // The description of a failed statement: a plain sentence for a wait
    // that ran out (bounds as the session was opened with), the engine's
    // message otherwise.
    virtual QString ErrorText(const QSqlError &error, const WaitBounds &bounds) const;

    // --- Schema

    // The declared type and constraints of a column kind.
    virtual QString DeclaredType(ColumnKind kind) const = 0;

    // What an empty database runs before its first CREATE TABLE.
    virtual QStringList SetupStatements() const = 0;

    // The name under which the catalog keeps a table created unquoted.
    virtual QString CatalogName(const QString &table) const = 0;

    // --- Results

    // The field type of each column of an executed query.
    virtual std::vector<FieldType> ColumnTypes(const QSqlQuery &query) const = 0;

    // --- Connections (for Connection)

    // The Qt Sql driver name.
    virtual QString DriverName() const = 0;

    // What must hold before the driver opens the link, done or checked:
    // SQLite's file must exist (Existing) or is made owner-only (Create), so
    // that the database and the journals SQLite makes beside it get mode
    // 0600 whatever the umask. Raises Unspecified.
    virtual void PrepareOpen(const DataLink &link, OpenMode mode) const = 0;

    // Points a driver connection at the link, its waits bounded.
    virtual void Configure(QSqlDatabase &db, const DataLink &link, const WaitBounds &bounds) const = 0;

    // Checks a connection the driver reports open: "" when it is usable,
    // else the engine's message.
    virtual QString CheckOpened(QSqlDatabase &db) const = 0;

    // Bounds the open of a driver connection (the object's life): the
    // connection being made is cut when the open has not ended within
    // bound. None where the engine bounds its opens itself (SQLite).
    virtual std::unique_ptr<core::SocketWatch> WatchOpen(const DataLink &link, std::chrono::seconds bound) const;

    // The description of an open that failed with the engine's message; it
    // never holds a password. Whatever it asks the server again to tell the
    // failures apart ends within left; "" when left is too short for that
    // (the open took its whole bound).
    virtual QString OpenFailure(const DataLink &link, const QString &message, std::chrono::seconds left) const = 0;

    // Begins a transaction as lock asks (TransactionLock); returns the
    // driver's error, none on success.
    virtual QSqlError begin(QSqlDatabase &db, TransactionLock lock) const = 0;

    // Whether a call failed with error because the connection itself is gone
    // (the server restarted or ended the session).
    virtual bool ConnectionLost(const QSqlDatabase &db, const QSqlError &error) const = 0;

    // A call that stops, from any thread, the statement the open connection
    // db runs at the time, which then fails: SQLite interrupts it, PostgreSQL
    // sends the server a cancel request from a thread of its own, so that the
    // call returns at once even when the server does not answer, and that
    // thread waits for it at most bound. Between statements it does nothing.
    // Made on the connection's own thread; the call must not outlive the
    // driver connection.
    virtual std::function<void()> Canceller(const QSqlDatabase &db, std::chrono::seconds bound) const = 0;

    // Whether an idle session is gone already (the server ended it, the peer
    // closed it), looked at before anything is sent: a statement sent now
    // could not run, so opening again first is safe.
    virtual bool SessionEnded(const QSqlDatabase &db) const;

    // Bounds the wait for the answer to what is sent next (the object's
    // life): the connection is cut when the server says nothing within
    // bound. None where the engine bounds its waits itself (SQLite).
    virtual std::unique_ptr<core::SocketWatch> WatchAnswer(const QSqlDatabase &db, std::chrono::seconds bound) const;

    // What a connection holds while it is open, so that a program that must
    // be alone on the database can tell it is not: SQLite a shared lock on
    // the lock file beside the database (database_lock.h), waiting a few
    // seconds for an exclusive holder to finish; nothing for PostgreSQL,
    // whose server knows its sessions. Raises Unspecified when the wait ends
    // with the database still held exclusively.
    virtual std::unique_ptr<DatabaseLock> HoldWhileOpen(const DataLink &link) const;

    // --- Moves

    // Runs a move with the parameters params on the connection, in its
    // transaction. SQLite runs the INSERTs and then the DELETE, the write
    // lock the transaction holds keeping the rows as they are; PostgreSQL
    // runs one statement in which the rows the DELETE takes feed the
    // INSERTs, so that a row another desk adds meanwhile is moved or left,
    // never deleted without its copy.
    virtual RowsMoved MoveRows(Connection &connection, const RowMove &move, const Params &params) const;

    // --- Backups

    // The file name of a backup of the linked database: the SQLite file's
    // own name, or the PostgreSQL database's name with ".dump". Raises
    // Unspecified for a name that could reach outside a folder.
    virtual QString BackupFileName(const DataLink &link) const = 0;

    // Writes a copy of the database the connection has open into file,
    // which must not exist and is made owner-only (0600 whatever the umask),
    // while the connection stays open and usable: SQLite's online copy,
    // PostgreSQL's dump (pg_dump, custom format). Raises with the engine's
    // or the tool's words; the file may then hold part of a copy.
    virtual void BackUp(Connection &connection, const QString &file) const = 0;

    // The tables a backup holds, in lower case, once it is found whole:
    // SQLite opens it on a connection of its own and runs its integrity
    // check; PostgreSQL lists the dump (pg_restore --list). Raises when the
    // file is not a whole backup of the engine.
    virtual QStringList BackupTables(const QString &file) const = 0;

    // Replaces the database the connection has open with the backup in file.
    // First accept is called with the file that will be put in place (a copy
    // made beside the live SQLite file, which leaves the backup only read;
    // the dump itself) and raises to refuse it; then the connection is
    // closed, and errors::InUse is raised when another program holds the
    // database. A failure up to here raises and changes nothing, the
    // connection open again on the database as it was. Then SQLite keeps the
    // live file as "<name>.before-restore" (the live file's group bits, never
    // other users') and puts the copy in its place by one rename; PostgreSQL
    // restores the dump in one transaction. The temporaries a killed restore
    // leaves beside the SQLite file go at the next one. Returns "" with the
    // connection open on the restored database, or why it could not be
    // opened again: the database is restored all the same.
    virtual QString Restore(Connection &connection, const QString &file,
                            const std::function<void(const QString &)> &accept) const = 0;

protected:
    explicit Dialect(Engine engine) : engine_(engine) {}

private:
    Engine engine_;
};

} // namespace db
