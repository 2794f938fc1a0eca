#pragma once

#include "platform/db/datalink.h"
#include "platform/db/dialect.h"
#include "platform/db/params.h"

#include "platform/core/value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace db {

class DatabaseLock;
class Recordset;

// The one database connection of a program (tests and the tool may hold
// several: each has its own Qt connection name). Every recordset opened on it
// is a client-side copy, whatever cursor its opener asks for.
//
// Ownership: whoever makes a connection owns it; a recordset opened on it
// only borrows it, from its Open to its Close or destruction, so the
// connection must outlive every recordset opened on it. The connection keeps
// the list of its borrowers: when it is destroyed with some still open, they
// keep their rows but lose the connection, and the first of them to reach
// for the database again fails an assertion in debug builds (ObjectClosed
// otherwise); no recordset ever touches a destroyed connection. Closing the
// connection is allowed with recordsets open: their database work raises
// ObjectClosed until it opens again.
//
// States: Closed -> Open (Open) -> Closed (Close, destructor). Statements,
// recordsets and transactions require Open and otherwise raise ObjectClosed.
// Every failure raises core::RuntimeError (numbers in errors.h).
//
// Lost sessions. A statement never runs twice: when a PostgreSQL session
// is found gone before anything is sent (the server restarted or ended it),
// it is opened again and the statement runs once on the new one; inside a
// transaction the transaction is gone with the session and the statement
// raises that instead (RollbackTrans then only ends it here). When the
// session goes after a statement was sent, only one that surely did not run
// (its prepare failed) or that only reads (SELECT) is sent again; a change,
// and a COMMIT, raise errors::OutcomeUnknown, since the server may have done
// it and only its answer was lost.
//
// Waits. Every wait is bounded by the command timeout (WaitBounds): the
// server stops a statement or a lock wait that runs out (errors::Locked, as
// does a SQLite file that stays locked past its busy wait), TCP keepalives
// find a peer that is gone, and a server that does not answer at all is cut
// off a few seconds after the command timeout, which then counts as a lost
// session. The same bound covers each open, the open again of a lost
// session too, as one deadline over connecting, authenticating and the
// driver's own start-up statements: a server silent at any of them ends
// the open with the message of a cut wait.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the database named by a connection string ("File Name=" + folder +
    // "/zw.udl", '\' accepted, or an init string; see ResolveConnectionString).
    // While open, a SQLite connection holds a shared lock beside the file
    // (database_lock.h).
    // Raises Unspecified when the data link file is missing or bad, the
    // provider unknown, the SQLite file missing (Existing) or the server
    // unreachable or asking for a password that is not given (said so
    // plainly in the description); ObjectClosed when already open. A SQLite
    // file made by Create is owner-only (0600), and so are its journals.
    void Open(const QString &connectionString, OpenMode mode = OpenMode::Existing);
    void Close();
    bool IsOpen() const;
    const QString &ConnectionString() const { return connectionString_; }
    Engine engine() const { return dialect_->engine(); }
    const Dialect &dialect() const { return *dialect_; }

    // The command timeout in seconds (30 unless set; at least 1), the bound
    // of every wait of the session (WaitBounds). The server's own bounds are
    // set as the session opens, the client's wait at once.
    void SetCommandTimeout(int seconds);
    int CommandTimeout() const { return int(bounds_.statement.count()); }

    // Runs a statement that returns no rows; returns the rows affected.
    qint64 Execute(const QString &sql, const Params &params = {});

    // Runs a query and returns the first column of its first row, Null when
    // it returns no row.
    core::Value ExecuteScalar(const QString &sql, const Params &params = {});

    // Runs an INSERT and returns the AutoNumber key keyColumn assigned to the
    // new row (the statement gets "RETURNING keyColumn").
    qint64 InsertReturningKey(const QString &sql, const Params &params, const QString &keyColumn);

    // One transaction at a time: BeginTrans while one is active raises
    // NotAllowed, CommitTrans/RollbackTrans without one too. BeginTrans()
    // begins OnFirstWrite; what each lock promises is TransactionLock's.
    void BeginTrans();
    void BeginTrans(TransactionLock lock);
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTransaction_; }

private:
    friend class Recordset;
    friend class StatementCancel;
    class Statements;

    // How far a statement got when it failed: not sent for running (its
    // prepare failed), or sent.
    enum class Attempt { Done, NotRun, Sent };

    // A prepared statement from the cache, parameters bound and executed.
    // Raises on failure, with the engine's message.
    QSqlQuery &Run(const QString &sql, const Params &params, bool forwardOnly);
    // The same without raising: how far it got, the error kept.
    Attempt TryRun(const QString &sql, const Params &params, bool forwardOnly, QSqlQuery *&query);
    // Runs call, which waits for the server, with its wait bounded; keeps
    // whether the bound cut the connection.
    template <class Call>
    bool Awaited(Call call);
    // Opens the driver connection for link_; raises the dialect's
    // description of a failure.
    void OpenDriver();
    // Whether a call that failed with error found the session gone, and
    // opening it again, statements dropped.
    bool Lost(const QSqlError &error) const;
    void Reopen();
    // Opens the session again when it is found gone before anything is sent;
    // in a transaction raises that the transaction is gone.
    void RequireLiveSession();
    // Raises the dialect's number and description of a failed call.
    [[noreturn]] void Fail(const QSqlError &error) const;
    // The start of the description of a lost session: lost, or cut off by
    // the answer bound (Statements::cut).
    QString LostSession() const;
    [[noreturn]] void LostInTransaction() const;
    // The primary key columns of a table, empty when it has none.
    QStringList PrimaryKey(const QString &table);
    void RequireOpen() const;
    QSqlDatabase Database() const;

    void Attach(Recordset *recordset);
    void Detach(Recordset *recordset);

    QString qtName_;
    QString connectionString_;
    DataLink link_;
    const Dialect *dialect_ = &Dialect::Of(Engine::SQLite);
    std::unique_ptr<Statements> statements_;
    std::unique_ptr<DatabaseLock> hold_; // while open (Dialect::HoldWhileOpen)
    bool inTransaction_ = false;
    WaitBounds bounds_;
    std::vector<Recordset *> borrowers_;
};

} // namespace db
