#pragma once

#include "datalink.h"
#include "dialect.h"
#include "params.h"

#include "core/value.h"

#include <QString>
#include <memory>
#include <optional>

class QSqlQuery;

namespace db {

class Recordset;

// Whether Open may create a missing SQLite database file. The desk opens
// Existing only; the tool that makes a database uses Create. PostgreSQL
// databases are never created by Open.
enum class OpenMode { Existing, Create };

// The one database connection of a program (tests and the tool may hold
// several: each has its own Qt connection name). Every recordset opened on it
// is a client-side copy, whatever cursor its opener asks for.
//
// States: Closed -> Open (Open) -> Closed (Close, destructor). Statements,
// recordsets and transactions require Open and otherwise raise ObjectClosed.
// Every failure raises core::RuntimeError (numbers in errors.h).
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
    // unreachable; ObjectClosed when already open.
    void Open(const QString &connectionString, OpenMode mode = OpenMode::Existing);
    void Close();
    bool IsOpen() const;
    const QString &ConnectionString() const { return connectionString_; }
    Engine engine() const { return dialect_.engine(); }
    const Dialect &dialect() const { return dialect_; }

    // Runs a statement that returns no rows; returns the rows affected.
    long Execute(const QString &sql, const Params &params = {});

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
    void requireOpen() const;
    const QString &qtName() const { return qtName_; }

    QString qtName_;
    QString connectionString_;
    Dialect dialect_{Engine::SQLite};
    std::unique_ptr<Statements> statements_;
    bool inTransaction_ = false;
};

} // namespace db
