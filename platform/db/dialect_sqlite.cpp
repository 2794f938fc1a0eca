// The SQLite dialect: an embedded database in one file beside the program.
#include "platform/db/dialect.h"

#include "platform/db/backups.h"
#include "platform/db/columns.h"
#include "platform/db/database_lock.h"
#include "platform/db/dialects.h"
#include "platform/db/errors.h"

#include "platform/core/files.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>
#include <QThread>
#include <cerrno>
#include <sqlite3.h>

namespace db {

namespace {

// SQLite's type affinity rules, narrowed to what the schema declares.
FieldType FromDeclared(const char *declared, FieldType fallback)
{
    if (!declared || !*declared)
        return fallback;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.startsWith("DATE"))
        return FieldType::Date;
    if (t.startsWith("TIME"))
        return FieldType::Time;
    if (t.contains("INT"))
        return FieldType::Long;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return FieldType::Text;
    if (t.contains("BLOB"))
        return FieldType::Binary;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM"))
        return FieldType::Double;
    return fallback;
}

sqlite3_stmt *SqliteStatement(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// Declared types by ColumnKind, in its order.
constexpr const char *DeclaredTypes[] = {
    "TEXT COLLATE NOCASE",               // Text
    "INTEGER",                           // Integer
    "INTEGER",                           // Long
    "DATE",                              // Date
    "TIME",                              // Time
    "INTEGER NOT NULL DEFAULT 0",        // YesNo
    "INTEGER PRIMARY KEY AUTOINCREMENT", // AutoNumber
};
static_assert(std::size(DeclaredTypes) == size_t(ColumnKind::AutoNumber) + 1);

// Primary result codes of SQLite for a database another connection holds.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;

bool IsLocked(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // extended codes keep the primary one low
    return ok && (code == SqliteBusy || code == SqliteLocked);
}

class SqliteDialect final : public Dialect {
public:
    SqliteDialect() : Dialect(Engine::SQLite) {}

    QString First12(const QString &operand) const override
    {
        return operand == u'?' ? QStringLiteral("substr(?, 1, 12)")
                               : QStringLiteral("substr(%1, 1, 12) COLLATE NOCASE").arg(operand);
    }

    QString SameAs(const QString &column, FieldType type) const override
    {
        if (type == FieldType::Date)
            return QStringLiteral("date(%1) IS ?").arg(column);
        if (type == FieldType::Time)
            return QStringLiteral("time(%1) IS ?").arg(column);
        return column + QStringLiteral(" IS ?");
    }

    bool RunsUnprepared() const override { return false; }

    long ErrorNumber(const QSqlError &error) const override
    {
        const QString text = error.databaseText();
        if (text.contains(QLatin1StringView("no such table"), Qt::CaseInsensitive) ||
            text.contains(QLatin1StringView("no such column"), Qt::CaseInsensitive))
            return core::errors::ErrorsOccurred;
        // Keys and unique indexes alike: SQLite names both so.
        if (text.contains(QLatin1StringView("UNIQUE constraint failed"), Qt::CaseInsensitive))
            return errors::DuplicateKey;
        return IsLocked(error) ? errors::Locked : core::errors::Unspecified;
    }

    QString ErrorText(const QSqlError &error, const WaitBounds &bounds) const override
    {
        if (!IsLocked(error))
            return Dialect::ErrorText(error, bounds);
        return QStringLiteral("The database is in use by another desk and stayed locked for %1 seconds; nothing "
                              "was saved. Try again.")
            .arg(bounds.Lock().count() / 1000.0);
    }

    QString DeclaredType(ColumnKind kind) const override { return QString::fromLatin1(DeclaredTypes[size_t(kind)]); }

    QStringList SetupStatements() const override { return {}; }

    QString CatalogName(const QString &table) const override { return table; }

    // DATE and TIME columns hold ISO text: the declared type tells them apart.
    std::vector<FieldType> ColumnTypes(const QSqlQuery &query) const override
    {
        sqlite3_stmt *stmt = SqliteStatement(query);
        return db::ColumnTypes(query, [stmt](int column, const QSqlField &, FieldType byValue) {
            return stmt ? FromDeclared(sqlite3_column_decltype(stmt, column), byValue) : byValue;
        });
    }

    QString DriverName() const override { return QStringLiteral("QSQLITE"); }

    void PrepareOpen(const DataLink &link, OpenMode mode) const override
    {
        if (QFileInfo(link.dataSource).isFile())
            return;
        if (mode == OpenMode::Existing)
            Raise(core::errors::Unspecified, QStringLiteral("Could not find file '%1'.").arg(link.dataSource));
        // SQLite gives its journals the mode of the database file: an empty
        // owner-only file first keeps them all owner-only. An empty file is
        // an empty database to SQLite.
        const core::FileResult made = core::WriteNewFile(link.dataSource, {}, 0600);
        if (!made && made.Error() != EEXIST)
            Raise(core::errors::Unspecified,
                  QStringLiteral("Cannot create the database file '%1': %2").arg(link.dataSource, made.Message()));
    }

    void Configure(QSqlDatabase &db, const DataLink &link, const WaitBounds &bounds) const override
    {
        db.setDatabaseName(link.dataSource);
        // A desk waits this long for another desk's write to end before it
        // reports the file busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(bounds.Lock().count()));
    }

    // IMMEDIATE takes the write lock at the start, for either lock: two
    // writers cannot both read under a shared lock and then deadlock when
    // both want to write.
    QSqlError begin(QSqlDatabase &db, TransactionLock) const override
    {
        QSqlQuery begin(db);
        return begin.exec(QStringLiteral("BEGIN IMMEDIATE")) ? QSqlError() : begin.lastError();
    }

    // Opening is lazy in SQLite: read the schema now so that a damaged file
    // fails here rather than at the first statement.
    std::function<void()> Canceller(const QSqlDatabase &db, std::chrono::seconds) const override
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return [] {};
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        // The one call SQLite allows from another thread while a statement runs.
        return [connection] { sqlite3_interrupt(connection); };
    }

    QString CheckOpened(QSqlDatabase &db) const override
    {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return {};
        const QSqlError e = probe.lastError();
        return e.databaseText().isEmpty() ? e.text() : e.databaseText();
    }

    QString OpenFailure(const DataLink &, const QString &message, std::chrono::seconds) const override
    {
        return QStringLiteral("Cannot open the database: %1").arg(message);
    }

    bool ConnectionLost(const QSqlDatabase &, const QSqlError &) const override { return false; }

    std::unique_ptr<DatabaseLock> HoldWhileOpen(const DataLink &link) const override
    {
        std::unique_ptr<DatabaseLock> lock;
        try {
            // An exclusive holder swaps the file in well under this time.
            for (int attempt = 0; attempt < 100; ++attempt) {
                lock = DatabaseLock::TryTake(link.dataSource, DatabaseLock::Mode::Shared);
                if (lock)
                    return lock;
                QThread::msleep(50);
            }
        } catch (const core::RuntimeError &) {
            // A folder the user may not write keeps no lock file: the
            // database opens all the same, unseen by a restore.
            return nullptr;
        }
        Raise(
            core::errors::Unspecified,
            QStringLiteral("The database '%1' is being replaced by another program; try again.").arg(link.dataSource));
    }

    QString BackupFileName(const DataLink &link) const override { return sqlite::BackupFileName(link); }

    void BackUp(Connection &connection, const QString &file) const override { sqlite::BackUp(connection, file); }

    QStringList BackupTables(const QString &file) const override { return sqlite::BackupTables(file); }

    QString Restore(Connection &connection, const QString &file,
                    const std::function<void(const QString &)> &accept) const override
    {
        return sqlite::Restore(connection, file, accept);
    }
};

} // namespace

const Dialect &sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}

} // namespace db
