/*
 * Runs SQL for one database session over Qt Sql and decides what may be repeated when that session
 * is lost. Open resolves the link, picks the dialect and has OpenDriver connect within one time
 * bound. A statement goes through Run, which checks the session, lets TryRun prepare and execute
 * under a watch, and then returns the live query, reopens and tries once more, or raises. Inside a
 * transaction nothing is repeated, because the earlier changes went with the session. The
 * statements_ object holds the queries and the last failure, and its presence means the connection
 * is open.
 */
#include "platform/db/connection.h"

#include "platform/core/socket_watch.h"
#include "platform/db/columns.h"
#include "platform/db/database_lock.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>

namespace db {

namespace {

// Prepared statements kept per connection; the cache starts over when full.
constexpr qsizetype StatementCacheSize = 64;

QString NextQtName()
{
    // Qt's registry of connections is shared by the whole process, so each Connection needs a name
    // of its own; atomic, as connections may be made on several threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("calvane_db_%1").arg(++counter);
}

QString Message(const QSqlError &e)
{
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

// The start of the description of a wait that its bound cut.
QString NoAnswerWithin(std::chrono::seconds bound)
{
    return QStringLiteral("The database server did not answer within %1 seconds and the connection to it was closed")
        .arg(bound.count());
}

// Whether a statement only reads, so that running it twice does no harm.
bool OnlyReads(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    // "SELECT 1" and "select(1)" pass; "SELECTED" does not, and a query that starts with WITH is
    // treated as a change, so it is not repeated once sent.
    return text.left(6).compare(QLatin1StringView("SELECT"), Qt::CaseInsensitive) == 0 &&
           (text.size() == 6 || !text[6].isLetterOrNumber());
}

} // namespace

class Connection::Statements {
public:
    QHash<QString, QSqlQuery> prepared;
    QSqlQuery direct;
    QSqlError lastError; // of the last statement that failed
    bool cut = false;    // the last wait for an answer ran out
};

Connection::Connection() : qtName_(NextQtName()) {}

Connection::~Connection()
{
    // The attached recordsets are told first, while the session is still open and its queries
    // exist.
    for (Recordset *r : borrowers_)
        r->ConnectionGone();
    Close();
}

bool Connection::IsOpen() const { return statements_ != nullptr; }

void Connection::RequireOpen() const
{
    if (!IsOpen())
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

// The false keeps Qt from opening the database as a side effect of fetching the handle.
QSqlDatabase Connection::Database() const { return QSqlDatabase::database(qtName_, false); }

void Connection::Open(const QString &connectionString, OpenMode mode)
{
    if (IsOpen())
        Raise(errors::ObjectClosed, QStringLiteral("Operation is not allowed when the object is open."));
    testing::CountCall();
    const DataLink link = ResolveConnectionString(connectionString);
    const Dialect &dialect = Dialect::Of(link.engine);
    dialect.PrepareOpen(link, mode);
    dialect_ = &dialect;
    link_ = link;
    // Kept until Close, across any Reopen; the catch below drops it so that a failed open leaves
    // no hold behind.
    hold_ = dialect.HoldWhileOpen(link);
    try {
        OpenDriver();
    } catch (const core::RuntimeError &) {
        QSqlDatabase::removeDatabase(qtName_);
        hold_.reset();
        throw;
    }
    // Set only after the driver is open, because IsOpen tests this pointer.
    statements_ = std::make_unique<Statements>();
    connectionString_ = connectionString;
}

void Connection::OpenDriver()
{
    // A Reopen finds the name still registered and uses that entry again; adding it twice would
    // make Qt replace the first with a warning.
    QSqlDatabase db = QSqlDatabase::contains(qtName_) ? Database()
                                                      : QSqlDatabase::addDatabase(dialect_->DriverName(), qtName_);
    dialect_->Configure(db, link_, bounds_);
    // One bound over the whole open, whichever step the server goes silent
    // in: connecting, authenticating, or the driver's own start-up
    // statements, which no statement bound covers.
    const std::chrono::seconds bound = bounds_.Answer();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool opened = false;
    bool cut = false;
    QString failure;
    {
        // The watch lives only for this block: it covers the open and the dialect's check, not the
        // close and the diagnosis that follow.
        const std::unique_ptr<core::SocketWatch> watch = dialect_->WatchOpen(link_, bound);
        opened = db.open();
        failure = opened ? dialect_->CheckOpened(db) : Message(db.lastError());
        cut = watch && watch->Cut();
    }
    // An open that succeeded is still refused if the dialect's check found a problem or the watch
    // cut the socket.
    if (opened && failure.isEmpty() && !cut)
        return;
    db.close();
    // OpenFailure gets what is left of the bound: a failure 12.5 seconds into a bound of 30 leaves
    // 17. An empty description, as after a cut, is reported as no answer in time.
    const QString described = cut ? QString()
                                  : dialect_->OpenFailure(link_, failure,
                                                          std::chrono::duration_cast<std::chrono::seconds>(
                                                              deadline - std::chrono::steady_clock::now()));
    Raise(core::errors::Unspecified, described.isEmpty() ? NoAnswerWithin(bound) + u'.' : described);
}

void Connection::Close()
{
    if (!IsOpen())
        return;
    if (inTransaction_)
        RollbackTrans();
    // The queries must go before removeDatabase, since Qt requires that none is left on a
    // connection it removes.
    statements_.reset();
    Database().close();
    QSqlDatabase::removeDatabase(qtName_);
    hold_.reset();
}

bool Connection::Lost(const QSqlError &error) const { return dialect_->ConnectionLost(Database(), error); }

// Puts a new driver session under the same Qt name, link and hold. The statements_ object itself
// stays, so IsOpen remains true even if OpenDriver raises.
void Connection::Reopen()
{
    // Prepared statements belong to the session that is gone.
    statements_->prepared.clear();
    statements_->direct = QSqlQuery();
    Database().close();
    OpenDriver();
}

// At least one second: 0 or a negative number gives a bound of 1, not an endless wait.
void Connection::SetCommandTimeout(int seconds) { bounds_.statement = std::chrono::seconds(std::max(seconds, 1)); }

// Runs one exchange with the server under the dialect's watch and returns the call's own result.
// Whether the watch cut it is left in statements_->cut, which Run and LostSession read afterwards,
// so each call that waits on the server should go through here. A dialect may give no watch; then
// cut is false.
template <class Call>
bool Connection::Awaited(Call call)
{
    const std::unique_ptr<core::SocketWatch> watch = dialect_->WatchAnswer(Database(), bounds_.Answer());
    const bool done = call();
    statements_->cut = watch && watch->Cut();
    return done;
}

// Checks before anything is sent, when a dead session can still be replaced without doubt about
// what the server did. In a transaction it raises instead, since a new session would silently lack
// the earlier changes; inTransaction_ stays set until RollbackTrans or Close clears it.
void Connection::RequireLiveSession()
{
    statements_->cut = false;
    if (!dialect_->SessionEnded(Database()))
        return;
    if (inTransaction_)
        LostInTransaction();
    Reopen();
}

void Connection::Fail(const QSqlError &error) const
{
    Raise(dialect_->ErrorNumber(error), dialect_->ErrorText(error, bounds_));
}

QString Connection::LostSession() const
{
    return statements_->cut ? NoAnswerWithin(bounds_.Answer())
                            : QStringLiteral("The connection to the database server was lost");
}

void Connection::LostInTransaction() const
{
    Raise(core::errors::Unspecified, LostSession() + QStringLiteral("; the changes of the open transaction are gone."));
}

Connection::Attempt Connection::TryRun(const QString &sql, const Params &params, bool forwardOnly, QSqlQuery *&query)
{
    const auto failed = [this](QSqlQuery &q, Attempt how) {
        // Copied before finish, which clears the query's own error.
        statements_->lastError = q.lastError();
        q.finish();
        return how;
    };
    if (params.empty() && dialect_->RunsUnprepared()) {
        QSqlQuery &q = statements_->direct;
        // A fresh query each time; the result of the previous unprepared statement ends here.
        q = QSqlQuery(Database());
        q.setForwardOnly(forwardOnly);
        query = &q;
        return Awaited([&] { return q.exec(dialect_->Rewrite(sql)); }) ? Attempt::Done : failed(q, Attempt::Sent);
    }
    auto &cache = statements_->prepared;
    // Forward-only is fixed when a query is prepared, so the scrollable form of the same SQL is
    // cached under a key of its own.
    const QString key = forwardOnly ? sql : QStringLiteral("\x01") + sql;
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The 65th different statement empties the cache and becomes its only entry, which also
        // ends any query reference handed out earlier.
        if (cache.size() >= StatementCacheSize)
            cache.clear();
        QSqlQuery q(Database());
        q.setForwardOnly(forwardOnly);
        // A failure here means the statement never executed, so Run may repeat even a change.
        if (!Awaited([&] { return q.prepare(dialect_->Rewrite(sql)); }))
            return failed(q, Attempt::NotRun);
        it = cache.insert(key, std::move(q));
    }
    QSqlQuery &q = it.value();
    for (size_t i = 0; i < params.size(); ++i)
        q.bindValue(int(i), dialect_->BindValue(params[i]));
    query = &q;
    return Awaited([&] { return q.exec(); }) ? Attempt::Done : failed(q, Attempt::Sent);
}

// The returned query belongs to statements_: the caller must be done with it before another
// statement runs or the connection closes.
QSqlQuery &Connection::Run(const QString &sql, const Params &params, bool forwardOnly)
{
    RequireOpen();
    RequireLiveSession();
    QSqlQuery *q = nullptr;
    const Attempt attempt = TryRun(sql, params, forwardOnly, q);
    if (attempt == Attempt::Done)
        return *q;
    if (Lost(statements_->lastError)) {
        if (inTransaction_)
            LostInTransaction();
        // A silent server is not waited for twice.
        const bool again = !statements_->cut && (attempt == Attempt::NotRun || OnlyReads(sql));
        // An UPDATE lost after it was sent raises OutcomeUnknown, as a second run could apply it
        // twice. A SELECT lost the same way runs again, unless the wait was cut.
        if (!again && attempt == Attempt::Sent && !OnlyReads(sql))
            Raise(errors::OutcomeUnknown,
                  LostSession() + QStringLiteral(" while a change was on its way; the server may have saved it or "
                                                 "not. Look the record up before you enter it again."));
        if (!again)
            Raise(core::errors::Unspecified, LostSession() + u'.');
        Reopen();
        if (TryRun(sql, params, forwardOnly, q) == Attempt::Done)
            return *q;
        if (Lost(statements_->lastError))
            Raise(core::errors::Unspecified, LostSession() + u'.');
    }
    // Reached when the session is alive and the statement itself was refused, on the first try or
    // the second.
    Fail(statements_->lastError);
}

QStringList Connection::PrimaryKey(const QString &table)
{
    RequireOpen();
    RequireLiveSession();
    QSqlIndex pk;
    const auto read = [&] {
        pk = Database().primaryIndex(dialect_->CatalogName(table));
        // The index carries no success flag, so the read reports true and a loss is recognised
        // below by an empty index together with a connection error.
        return true;
    };
    Awaited(read);
    if (pk.isEmpty() && Lost(Database().lastError())) {
        if (inTransaction_)
            LostInTransaction();
        if (statements_->cut)
            Raise(core::errors::Unspecified, LostSession() + u'.');
        Reopen();
        Awaited(read);
    }
    // In key order; a table without a primary key gives an empty list.
    QStringList key;
    for (int i = 0; i < pk.count(); ++i)
        key << pk.fieldName(i);
    return key;
}

qint64 Connection::Execute(const QString &sql, const Params &params)
{
    RequireOpen();
    testing::CountCall();
    QSqlQuery &q = Run(sql, params, true);
    // Read before finish, after which Qt would answer -1.
    const qint64 n = q.numRowsAffected();
    q.finish();
    return n;
}

core::Value Connection::ExecuteScalar(const QString &sql, const Params &params)
{
    RequireOpen();
    testing::CountCall();
    QSqlQuery &q = Run(sql, params, true);
    core::Value v;
    // With no row, v stays a default Value; further rows and columns are ignored.
    if (q.next())
        v = ReadValue(q.value(0), dialect_->ColumnTypes(q).front());
    q.finish();
    return v;
}

qint64 Connection::InsertReturningKey(const QString &sql, const Params &params, const QString &keyColumn)
{
    RequireOpen();
    testing::CountCall();
    // Not a SELECT by its text, so an insert lost on its way raises OutcomeUnknown and is not sent
    // twice.
    QSqlQuery &q = Run(sql + QStringLiteral(" RETURNING ") + keyColumn, params, true);
    const bool hasRow = q.next();
    const qint64 key = hasRow ? q.value(0).toLongLong() : 0;
    q.finish();
    // Tested by the row and not by the key, because 0 also stands for no row here.
    if (!hasRow)
        Raise(core::errors::Unspecified, QStringLiteral("The insert returned no key"));
    return key;
}

void Connection::BeginTrans() { BeginTrans(TransactionLock::OnFirstWrite); }

void Connection::BeginTrans(TransactionLock lock)
{
    RequireOpen();
    if (inTransaction_)
        Raise(errors::NotAllowed, QStringLiteral("A transaction is already active on this connection."));
    testing::CountCall();
    RequireLiveSession();
    // Outside the lambda, so that the error of the latest attempt is at hand for Lost and Fail.
    QSqlError e;
    const auto begin = [&] {
        QSqlDatabase db = Database();
        e = dialect_->begin(db, lock);
        return !e.isValid();
    };
    // A lost BEGIN has begun nothing: it is sent again on a new session.
    if (!Awaited(begin)) {
        if (!Lost(e))
            Fail(e);
        if (statements_->cut)
            Raise(core::errors::Unspecified, LostSession() + u'.');
        Reopen();
        if (!Awaited(begin))
            Fail(e);
    }
    // Set only once the engine has accepted the BEGIN; from here a lost session raises instead of
    // being replaced.
    inTransaction_ = true;
}

void Connection::CommitTrans()
{
    RequireOpen();
    if (!inTransaction_)
        Raise(errors::NotAllowed, QStringLiteral("No transaction is active on this connection."));
    testing::CountCall();
    // Gone before the COMMIT was sent: nothing of the transaction was kept.
    RequireLiveSession();
    QSqlDatabase db = Database();
    if (!Awaited([&] { return db.commit(); })) {
        const QSqlError e = db.lastError();
        // Gone after: the server may have committed before the answer was lost.
        if (Lost(e))
            Raise(errors::OutcomeUnknown,
                  LostSession() + QStringLiteral(" while the changes were being saved; the server may have saved "
                                                 "them or not. Look the record up before you enter it again."));
        Fail(e);
    }
    // Not reached when the commit fails, so the caller can still roll back, and Close would do so.
    inTransaction_ = false;
}

void Connection::RollbackTrans()
{
    RequireOpen();
    if (!inTransaction_)
        Raise(errors::NotAllowed, QStringLiteral("No transaction is active on this connection."));
    // Cleared before the call, so that even a rollback that raises leaves the connection out of
    // the transaction.
    inTransaction_ = false;
    // On a lost connection the server has dropped the transaction already.
    QSqlDatabase db = Database();
    if (!Awaited([&] { return db.rollback(); }) && !Lost(db.lastError()))
        Fail(db.lastError());
}

// The pointers are not owned: a recordset must be detached before it is destroyed, or the
// destructor would call into a dead object.
void Connection::Attach(Recordset *recordset) { borrowers_.push_back(recordset); }

void Connection::Detach(Recordset *recordset) { std::erase(borrowers_, recordset); }

} // namespace db
