#include "connection.h"

#include "columns.h"
#include "errors.h"
#include "fault.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace db {

namespace {

// Prepared statements kept per connection; the cache starts over when full.
constexpr qsizetype statementCacheSize = 64;

QString nextQtName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("calvane_db_%1").arg(++counter);
}

QString message(const QSqlError &e)
{
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

} // namespace

class Connection::Statements {
public:
    QHash<QString, QSqlQuery> prepared;
    QSqlQuery direct;
};

Connection::Connection() : qtName_(nextQtName()) {}

Connection::~Connection() { Close(); }

bool Connection::IsOpen() const { return statements_ != nullptr; }

void Connection::requireOpen() const
{
    if (!IsOpen())
        raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void Connection::Open(const QString &connectionString, OpenMode mode)
{
    if (IsOpen())
        raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    testing::countCall();
    const DataLink link = resolveConnectionString(connectionString);
    dialect_ = Dialect(link.engine);
    if (link.engine == Engine::SQLite && mode == OpenMode::Existing && !QFileInfo(link.dataSource).isFile())
        raise(core::errors::Unspecified, QStringLiteral("Could not find file '%1'.").arg(link.dataSource));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect_.driverName(), qtName_);
        if (link.engine == Engine::SQLite) {
            db.setDatabaseName(link.dataSource);
        } else {
            db.setHostName(link.host);
            if (link.port)
                db.setPort(link.port);
            db.setDatabaseName(link.database);
            db.setUserName(link.user);
        }
        QString failure;
        if (!db.open())
            failure = message(db.lastError());
        else if (link.engine == Engine::SQLite) {
            // Opening is lazy in SQLite: read the schema now so that a damaged
            // file fails here rather than at the first statement.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = message(probe.lastError());
        }
        if (!failure.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName_);
            raise(core::errors::Unspecified, QStringLiteral("Cannot open the database: %1").arg(failure));
        }
    }
    statements_ = std::make_unique<Statements>();
    connectionString_ = connectionString;
}

void Connection::Close()
{
    if (!IsOpen())
        return;
    if (inTransaction_)
        RollbackTrans();
    statements_.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(qtName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(qtName_);
}

QSqlQuery &Connection::run(const QString &sql, const Params &params, bool forwardOnly)
{
    requireOpen();
    // PostgreSQL prepares only queries and row changes, not DDL or SET: a
    // statement without parameters runs as it stands there.
    if (params.empty() && engine() == Engine::PostgreSQL) {
        QSqlQuery &q = statements_->direct;
        q = QSqlQuery(QSqlDatabase::database(qtName_, false));
        q.setForwardOnly(forwardOnly);
        if (!q.exec(dialect_.rewrite(sql))) {
            const QSqlError e = q.lastError();
            q.finish();
            raise(dialect_.errorNumber(e), message(e));
        }
        return q;
    }
    auto &cache = statements_->prepared;
    const QString key = forwardOnly ? sql : QStringLiteral("\x01") + sql;
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= statementCacheSize)
            cache.clear();
        QSqlQuery q(QSqlDatabase::database(qtName_, false));
        q.setForwardOnly(forwardOnly);
        if (!q.prepare(dialect_.rewrite(sql)))
            raise(dialect_.errorNumber(q.lastError()), message(q.lastError()));
        it = cache.insert(key, std::move(q));
    }
    QSqlQuery &q = it.value();
    for (size_t i = 0; i < params.size(); ++i)
        q.bindValue(int(i), dialect_.bindValue(params[i]));
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        raise(dialect_.errorNumber(e), message(e));
    }
    return q;
}

long Connection::Execute(const QString &sql, const Params &params)
{
    requireOpen();
    testing::countCall();
    QSqlQuery &q = run(sql, params, true);
    const long n = q.numRowsAffected();
    q.finish();
    return n;
}

core::Value Connection::ExecuteScalar(const QString &sql, const Params &params)
{
    requireOpen();
    testing::countCall();
    QSqlQuery &q = run(sql, params, true);
    core::Value v;
    if (q.next())
        v = readValue(q.value(0), columnTypes(q, engine()).front());
    q.finish();
    return v;
}

qint64 Connection::InsertReturningKey(const QString &sql, const Params &params, const QString &keyColumn)
{
    requireOpen();
    testing::countCall();
    QSqlQuery &q = run(sql + QStringLiteral(" RETURNING ") + keyColumn, params, true);
    const bool hasRow = q.next();
    const qint64 key = hasRow ? q.value(0).toLongLong() : 0;
    q.finish();
    if (!hasRow)
        raise(core::errors::Unspecified, QStringLiteral("The insert returned no key"));
    return key;
}

void Connection::BeginTrans()
{
    requireOpen();
    if (inTransaction_)
        raise(errors::NotAllowed, QStringLiteral("A transaction is already active on this connection."));
    testing::countCall();
    QSqlDatabase db = QSqlDatabase::database(qtName_, false);
    if (!db.transaction())
        raise(core::errors::Unspecified, message(db.lastError()));
    inTransaction_ = true;
}

void Connection::CommitTrans()
{
    requireOpen();
    if (!inTransaction_)
        raise(errors::NotAllowed, QStringLiteral("No transaction is active on this connection."));
    testing::countCall();
    QSqlDatabase db = QSqlDatabase::database(qtName_, false);
    if (!db.commit())
        raise(core::errors::Unspecified, message(db.lastError()));
    inTransaction_ = false;
}

void Connection::RollbackTrans()
{
    requireOpen();
    if (!inTransaction_)
        raise(errors::NotAllowed, QStringLiteral("No transaction is active on this connection."));
    inTransaction_ = false;
    QSqlDatabase db = QSqlDatabase::database(qtName_, false);
    if (!db.rollback())
        raise(core::errors::Unspecified, message(db.lastError()));
}

} // namespace db
