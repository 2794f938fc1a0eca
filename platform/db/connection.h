#pragma once

#include "datalink.h"
#include "dialect.h"
#include "params.h"

#include "core/value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace db {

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
// A lost connection (a PostgreSQL server restarted, or the session ended)
// found by a statement outside a transaction is opened again once and the
// statement retried; inside a transaction the error stands, as the server
// has dropped the transaction, and RollbackTrans then only ends it here.
// (A session cut off while the server was running the statement may have
// done it: a retried row change then finds the row changed, a retried insert
// runs twice. Saves that must not repeat run in a transaction.)
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the database named by a connection string ("File Name=" + folder +
    // "/zw.udl", '\' accepted, or an init string; see resolveConnectionString).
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

    // Runs a statement that returns no rows; returns the rows affected.
    qint64 Execute(const QString &sql, const Params &params = {});

    // Runs a query and returns the first column of its first row, Null when
    // it returns no row.
    core::Value ExecuteScalar(const QString &sql, const Params &params = {});

    // Runs an INSERT and returns the AutoNumber key keyColumn assigned to the
    // new row (the statement gets "RETURNING keyColumn").
    qint64 InsertReturningKey(const QString &sql, const Params &params, const QString &keyColumn);

    // One transaction at a time: BeginTrans while one is active raises
    // NotAllowed, CommitTrans/RollbackTrans without one too.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTransaction_; }

private:
    friend class Recordset;
    class Statements;

    // A prepared statement from the cache, parameters bound and executed.
    // Raises on failure, with the engine's message.
    QSqlQuery &run(const QString &sql, const Params &params, bool forwardOnly);
    // The same without raising: false on failure, the error kept.
    bool tryRun(const QString &sql, const Params &params, bool forwardOnly, QSqlQuery *&query);
    // Opens the driver connection for link_; raises the dialect's
    // description of a failure.
    void openDriver();
    // Whether a call that failed with error found the session gone, and
    // opening it again, statements dropped.
    bool lost(const QSqlError &error) const;
    void reopen();
    // The primary key columns of a table, empty when it has none.
    QStringList primaryKey(const QString &table);
    void requireOpen() const;
    QSqlDatabase database() const;

    void attach(Recordset *recordset);
    void detach(Recordset *recordset);

    QString qtName_;
    QString connectionString_;
    DataLink link_;
    const Dialect *dialect_ = &Dialect::of(Engine::SQLite);
    std::unique_ptr<Statements> statements_;
    bool inTransaction_ = false;
    std::vector<Recordset *> borrowers_;
};

} // namespace db
