// Backup and restore of a SQLite database: an online copy into a file, and a
// checked copy renamed over the live file while no other program has it open.
#include "platform/db/backups.h"

#include "platform/db/connection.h"
#include "platform/db/database_lock.h"
#include "platform/db/datalink.h"
#include "platform/db/errors.h"
#include "platform/db/temporaries.h"

#include "platform/core/files.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>

namespace db::sqlite {

namespace {

void Check(const core::FileResult &result, const QString &what)
{
    if (!result)
        Raise(core::errors::PathFileAccess, QStringLiteral("%1: %2").arg(what, result.Message()));
}

// A restored database and the file it replaced are owner-only; the group
// keeps what the live file gave it.
constexpr mode_t OwnerOnly = 0600;

void SetMode(const QString &path, mode_t mode, const QString &what)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        Check(core::FileResult(errno), what);
}

// The mode a restored database gets: the live file's owner and group bits,
// never other users'.
mode_t RestoredMode(const QString &live)
{
    struct stat st {};
    if (::stat(QFile::encodeName(live).constData(), &st) != 0)
        return OwnerOnly;
    return (st.st_mode & 0060) | OwnerOnly;
}

QString HiddenBeside(const QString &file, const QString &suffix)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + suffix;
}

// Swaps the live file for the checked copy at temp, alone on the file; on a
// refusal or failure before the rename the connection opens again on the
// file as it was.
void swap(Connection &connection, const QString &connectionString, const QString &live, const QString &temp)
{
    connection.Close();
    std::unique_ptr<DatabaseLock> alone = DatabaseLock::TryTake(live, DatabaseLock::Mode::Exclusive);
    try {
        if (!alone)
            Raise(errors::InUse, QStringLiteral("The database is in use by another program. Close every other desk, "
                                                "then try again."));
        const QString kept = live + QStringLiteral(".before-restore");
        Check(core::CopyFile(live, kept), QStringLiteral("Cannot keep the current database"));
        SetMode(kept, RestoredMode(live), QStringLiteral("Cannot keep the current database"));
        // A journal left by a crash belongs to the old file, not the copy.
        for (const char *journal : {"-journal", "-wal", "-shm"})
            QFile::remove(live + QLatin1String(journal));
        Check(core::RenameFile(temp, live), QStringLiteral("Cannot put the restored database in place"));
    } catch (const core::RuntimeError &) {
        alone.reset();
        Reopen(connection, connectionString);
        throw;
    }
}

} // namespace

QString BackupFileName(const DataLink &link) { return QFileInfo(link.dataSource).fileName(); }

void BackUp(Connection &connection, const QString &file)
{
    MakeEmptyOwnerOnly(file, QStringLiteral("Cannot write the backup"));
    connection.Execute(QStringLiteral("VACUUM INTO ?"), {file});
}

QStringList BackupTables(const QString &file)
{
    DataLink link;
    link.dataSource = file;
    Connection probe;
    try {
        probe.Open(FormatInitString(link));
    } catch (const core::RuntimeError &e) {
        Raise(e.Number(), QStringLiteral("The backup is not a database: %1").arg(e.Description()));
    }
    const QString verdict = probe.ExecuteScalar(QStringLiteral("PRAGMA integrity_check")).ToString();
    if (verdict != QLatin1String("ok"))
        Raise(core::errors::Unspecified, QStringLiteral("The backup failed its integrity check: %1").arg(verdict));
    QStringList tables;
    for (const QString &name : probe
                                   .ExecuteScalar(QStringLiteral("SELECT group_concat(name, char(10)) FROM "
                                                                 "sqlite_master WHERE type = 'table'"))
                                   .ToString()
                                   .split(u'\n'))
        tables << name.toLower();
    return tables;
}

QString Restore(Connection &connection, const QString &file, const std::function<void(const QString &)> &accept)
{
    const QString connectionString = connection.ConnectionString();
    const QString live = ResolveConnectionString(connectionString).dataSource;
    const QString liveName = QFileInfo(live).fileName();
    const QString staged = u'.' + liveName + QStringLiteral(".restore");
    const FolderRun run(QFileInfo(live).absolutePath(), [&](const QString &name) {
        return name == staged || IsTemporaryOf(name, staged) ||
               IsTemporaryOf(name, liveName + QStringLiteral(".before-restore"));
    });
    const TemporaryFile temp{HiddenBeside(live, QStringLiteral(".restore"))};
    QFile::remove(temp.path);
    Check(core::CopyFile(file, temp.path), QStringLiteral("Cannot read the backup"));
    SetMode(temp.path, RestoredMode(live), QStringLiteral("Cannot read the backup"));
    accept(temp.path);
    swap(connection, connectionString, live, temp.path);
    return ReopenRestored(connection, connectionString);
}

} // namespace db::sqlite
