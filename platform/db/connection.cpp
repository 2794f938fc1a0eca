#include "connection.h"

#include "columns.h"
#include "database_lock.h"
#include "errors.h"
#include "fault.h"
#include "recordset.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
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

[[noreturn]] void lostInTransaction()
{
    raise(core::errors::Unspecified, QStringLiteral("The connection to the database server was lost; the changes of "
                                                    "the open transaction are gone."));
}

} // namespace

class Connection::Statements {
public:
    QHash<QString, QSqlQuery> prepared;
    QSqlQuery direct;
    QSqlError lastError; // of the last statement that failed
};

Connection::Connection() : qtName_(nextQtName()) {}

Connection::~Connection()
{
    for (Recordset *r : borrowers_)
        r->connectionGone();
    Close();
}

bool Connection::IsOpen() const { return statements_ != nullptr; }

void Connection::requireOpen() const
{
    if (!IsOpen())
        raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

QSqlDatabase Connection::database() const { return QSqlDatabase::database(qtName_, false); }

void Connection::Open(const QString &connectionString, OpenMode mode)
{
    if (IsOpen())
        raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    testing::countCall();
    const DataLink link = resolveConnectionString(connectionString);
    const Dialect &dialect = Dialect::of(link.engine);
    dialect.prepareOpen(link, mode);
    dialect_ = &dialect;
    link_ = link;
    hold_ = dialect.holdWhileOpen(link);
    try {
        openDriver();
    } catch (const core::RuntimeError &) {
        QSqlDatabase::removeDatabase(qtName_);
        hold_.reset();
        throw;
    }
    statements_ = std::make_unique<Statements>();
    connectionString_ = connectionString;
}

void Connection::openDriver()
{
    QSqlDatabase db = QSqlDatabase::contains(qtName_) ? database()
                                                      : QSqlDatabase::addDatabase(dialect_->driverName(), qtName_);
    dialect_->configure(db, link_);
    const bool opened = db.open();
    const QString failure = opened ? dialect_->checkOpened(db) : message(db.lastError());
    if (opened && failure.isEmpty())
        return;
    db.close();
    raise(core::errors::Unspecified, dialect_->openFailure(link_, failure));
}

void Connection::Close()
{
    if (!IsOpen())
        return;
    if (inTransaction_)
        RollbackTrans();
    statements_.reset();
    database().close();
    QSqlDatabase::removeDatabase(qtName_);
    hold_.reset();
}

bool Connection::lost(const QSqlError &error) const { return dialect_->connectionLost(database(), error); }

void Connection::reopen()
{
    // Prepared statements belong to the session that is gone.
    statements_->prepared.clear();
    statements_->direct = QSqlQuery();
    database().close();
    openDriver();
}

bool Connection::tryRun(const QString &sql, const Params &params, bool forwardOnly, QSqlQuery *&query)
{
    const auto failed = [this](QSqlQuery &q) {
        statements_->lastError = q.lastError();
        q.finish();
        return false;
    };
    if (params.empty() && dialect_->runsUnprepared()) {
        QSqlQuery &q = statements_->direct;
        q = QSqlQuery(database());
        q.setForwardOnly(forwardOnly);
        query = &q;
        return q.exec(dialect_->rewrite(sql)) || failed(q);
    }
    auto &cache = statements_->prepared;
    const QString key = forwardOnly ? sql : QStringLiteral("\x01") + sql;
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= statementCacheSize)
            cache.clear();
        QSqlQuery q(database());
        q.setForwardOnly(forwardOnly);
        if (!q.prepare(dialect_->rewrite(sql)))
            return failed(q);
        it = cache.insert(key, std::move(q));
    }
    QSqlQuery &q = it.value();
    for (size_t i = 0; i < params.size(); ++i)
        q.bindValue(int(i), dialect_->bindValue(params[i]));
    query = &q;
    return q.exec() || failed(q);
}

QSqlQuery &Connection::run(const QString &sql, const Params &params, bool forwardOnly)
{
    requireOpen();
    QSqlQuery *q = nullptr;
    if (tryRun(sql, params, forwardOnly, q))
        return *q;
    if (lost(statements_->lastError)) {
        if (inTransaction_)
            lostInTransaction();
        reopen();
        if (tryRun(sql, params, forwardOnly, q))
            return *q;
    }
    const QSqlError e = statements_->lastError;
    raise(dialect_->errorNumber(e), message(e));
}

QStringList Connection::primaryKey(const QString &table)
{
    requireOpen();
    QSqlIndex pk = database().primaryIndex(dialect_->catalogName(table));
    if (pk.isEmpty() && lost(database().lastError())) {
        if (inTransaction_)
            lostInTransaction();
        reopen();
        pk = database().primaryIndex(dialect_->catalogName(table));
    }
    QStringList key;
    for (int i = 0; i < pk.count(); ++i)
        key << pk.fieldName(i);
    return key;
}

qint64 Connection::Execute(const QString &sql, const Params &params)
{
    requireOpen();
    testing::countCall();
    QSqlQuery &q = run(sql, params, true);
    const qint64 n = q.numRowsAffected();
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
        v = readValue(q.value(0), dialect_->columnTypes(q).front());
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

void Connection::BeginTrans() { BeginTrans(TransactionLock::OnFirstWrite); }

void Connection::BeginTrans(TransactionLock)
{
    // Every transaction takes the write lock where it begins (the dialect
    // begins SQLite ones IMMEDIATE), so the two locks begin alike.
    requireOpen();
    if (inTransaction_)
        raise(errors::NotAllowed, QStringLiteral("A transaction is already active on this connection."));
    testing::countCall();
    QSqlDatabase db = database();
    if (const QSqlError e = dialect_->begin(db); e.isValid()) {
        if (!lost(e))
            raise(core::errors::Unspecified, message(e));
        reopen();
        db = database();
        if (const QSqlError again = dialect_->begin(db); again.isValid())
            raise(core::errors::Unspecified, message(again));
    }
    inTransaction_ = true;
}

void Connection::CommitTrans()
{
    requireOpen();
    if (!inTransaction_)
        raise(errors::NotAllowed, QStringLiteral("No transaction is active on this connection."));
    testing::countCall();
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        if (lost(e))
            lostInTransaction();
        raise(core::errors::Unspecified, message(e));
    }
    inTransaction_ = false;
}

void Connection::RollbackTrans()
{
    requireOpen();
    if (!inTransaction_)
        raise(errors::NotAllowed, QStringLiteral("No transaction is active on this connection."));
    inTransaction_ = false;
    // On a lost connection the server has dropped the transaction already.
    QSqlDatabase db = database();
    if (!db.rollback() && !lost(db.lastError()))
        raise(core::errors::Unspecified, message(db.lastError()));
}

void Connection::attach(Recordset *recordset) { borrowers_.push_back(recordset); }

void Connection::detach(Recordset *recordset) { std::erase(borrowers_, recordset); }

} // namespace db
