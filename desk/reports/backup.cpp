#include "backup.h"

#include "common/photo_files.h"
#include "common/settings_file.h"
#include "db/schema.h"

#include "core/file_helpers.h"
#include "core/runtime_error.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/database_lock.h"
#include "db/datalink.h"
#include "db/fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk::reports {

namespace {

[[noreturn]] void fail(long number, const QString &text) { throw core::RuntimeError(number, text); }

void check(const core::FileResult &result, const QString &what)
{
    if (!result)
        fail(core::errors::PathFileAccess, QStringLiteral("%1: %2").arg(what, result.message()));
}

db::DataLink linkOf(const db::Connection &connection)
{
    return db::resolveConnectionString(connection.ConnectionString());
}

// A value of a libpq connection string, quoted so that no character of it
// can start another keyword.
QString quoted(const QString &value)
{
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

QString conninfo(const db::DataLink &link)
{
    QStringList parts;
    if (!link.host.isEmpty())
        parts << QStringLiteral("host=") + quoted(link.host);
    if (link.port > 0)
        parts << QStringLiteral("port=") + quoted(QString::number(link.port));
    if (!link.user.isEmpty())
        parts << QStringLiteral("user=") + quoted(link.user);
    parts << QStringLiteral("dbname=") + quoted(link.database);
    return parts.join(u' ');
}

// Runs one of the server's client tools, its arguments as they are (no
// shell); returns what it printed. A tool that fails raises its own words.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    db::testing::countCall();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        fail(core::errors::Unspecified, QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(core::errors::Unspecified,
             QStringLiteral("%1 failed: %2")
                 .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    return process.readAllStandardOutput();
}

void requireTables(const QStringList &present, const QString &what)
{
    const QSet<QString> have(present.begin(), present.end());
    for (const schema::Table &table : schema::Tables()) {
        const QString name = QString::fromLatin1(table.name.data(), qsizetype(table.name.size())).toLower();
        if (!have.contains(name))
            fail(core::errors::Unspecified,
                 QStringLiteral("%1 is not a database of this system: it has no table %2.").arg(what, name));
    }
}

// Opens a SQLite copy on a connection of its own and checks it: whole, by
// its integrity check, and holding this system's tables.
void checkSqliteCopy(const QString &file)
{
    db::DataLink link;
    link.dataSource = file;
    {
        db::Connection probe;
        try {
            probe.Open(db::initString(link));
        } catch (const core::RuntimeError &e) {
            fail(e.number(), QStringLiteral("The backup is not a database: %1").arg(e.description()));
        }
        const QString verdict = probe.ExecuteScalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (verdict != QLatin1String("ok"))
            fail(core::errors::Unspecified, QStringLiteral("The backup failed its integrity check: %1").arg(verdict));
        QStringList tables;
        for (const QString &name : probe
                                       .ExecuteScalar(QStringLiteral("SELECT group_concat(name, char(10)) FROM "
                                                                     "sqlite_master WHERE type = 'table'"))
                                       .toString()
                                       .split(u'\n'))
            tables << name.toLower();
        requireTables(tables, QStringLiteral("The backup"));
    }
}

void checkDump(const QString &file)
{
    requireTables(ListedTables(runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file})),
                  QStringLiteral("The backup"));
}

QFileInfoList photosIn(const QString &folder)
{
    QFileInfoList photos;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        if (!f.isSymLink() && f.isFile() && IsPhotoFileName(f.fileName()))
            photos << f;
    }
    return photos;
}

// Database copies and photos are the visitors' data: only their owner reads
// them (the group keeps what the live database gave it), whatever the umask.
constexpr mode_t OwnerOnly = 0600;

void setMode(const QString &path, mode_t mode, const QString &what)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        check(core::FileResult(errno), what);
}

// The mode a restored database gets: the live file's owner and group bits,
// never other users'.
mode_t restoredMode(const QString &live)
{
    struct stat st {};
    if (::stat(QFile::encodeName(live).constData(), &st) != 0)
        return OwnerOnly;
    return (st.st_mode & 0060) | OwnerOnly;
}

// Makes path an empty owner-only file for a tool that writes into it
// (VACUUM INTO, pg_dump) and keeps an existing file's mode.
void makeEmptyOwnerOnly(const QString &path, const QString &what)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly);
    if (fd < 0)
        check(core::FileResult(errno), what);
    const bool set = ::fchmod(fd, OwnerOnly) == 0;
    const int error = errno;
    ::close(fd);
    if (!set)
        check(core::FileResult(error), what);
}

// Copies one photo, owner-only whatever the source's mode.
core::FileResult copyPhoto(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return core::FileResult(ENOENT);
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return core::FileResult(EIO);
    return core::WriteFile(to, bytes, OwnerOnly);
}

// A run that writes temporaries into a folder. A killed run leaves them
// behind (the file helpers' ".<name>.<hex>" and this file's own), so the next
// run removes them first, but only when no other run is writing there: every
// run holds a shared lock on the folder, and the sweep needs it exclusively.
class FolderRun {
public:
    FolderRun(const QString &folder, const std::function<bool(const QString &)> &leftover)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0)
            return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (f.fileName().startsWith(u'.') && !f.isSymLink() && leftover(f.fileName()))
                    QFile::remove(f.absoluteFilePath());
            }
        }
        ::flock(fd_, LOCK_SH);
    }
    ~FolderRun()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderRun(const FolderRun &) = delete;
    FolderRun &operator=(const FolderRun &) = delete;

private:
    int fd_;
};

// The file helpers' temporary of target: ".<target>.<hex>".
bool isTemporaryOf(const QString &name, const QString &target)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{1,8}$"));
    const QString stem = u'.' + target + u'.';
    return name.startsWith(stem) && hex.match(QStringView(name).mid(stem.size())).hasMatch();
}

// Everything hidden that a backup writes into the backup folder: the
// helpers' temporaries and the database copy's ".<name>.part".
bool isBackupLeftover(const QString &name)
{
    static const QRegularExpression temporary(QStringLiteral("^\\..+\\.([0-9a-f]{1,8}|part)$"));
    return temporary.match(name).hasMatch();
}

// Opens the connection again after a restore's swap or refusal; one retry
// rides out a passing failure.
void reopen(db::Connection &connection, const QString &connectionString)
{
    try {
        connection.Open(connectionString);
    } catch (const core::RuntimeError &) {
        connection.Open(connectionString);
    }
}

// Removes what a failed step left under a temporary name.
struct TemporaryFile {
    QString path;
    ~TemporaryFile() { QFile::remove(path); }
};

QString hiddenBeside(const QString &file, const QString &suffix)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + suffix;
}

// Swaps the SQLite file for the checked copy at temp, alone on the file;
// on a refusal or failure before the rename the connection opens again on
// the file as it was.
void swapSqlite(db::Connection &connection, const QString &connectionString, const QString &live, const QString &temp)
{
    connection.Close();
    std::unique_ptr<db::DatabaseLock> alone = db::DatabaseLock::TryTake(live, db::DatabaseLock::Mode::Exclusive);
    try {
        if (!alone)
            fail(InUse, QStringLiteral("The database is in use by another program. Close every other desk, then "
                                       "try again."));
        const QString kept = live + QStringLiteral(".before-restore");
        check(core::CopyFile(live, kept), QStringLiteral("Cannot keep the current database"));
        setMode(kept, restoredMode(live), QStringLiteral("Cannot keep the current database"));
        // A journal left by a crash belongs to the old file, not the copy.
        for (const char *journal : {"-journal", "-wal", "-shm"})
            QFile::remove(live + QLatin1String(journal));
        check(core::RenameFile(temp, live), QStringLiteral("Cannot put the restored database in place"));
    } catch (const core::RuntimeError &) {
        alone.reset();
        reopen(connection, connectionString);
        throw;
    }
}

void restorePostgres(db::Connection &connection, const QString &connectionString, const db::DataLink &link,
                     const QString &dump)
{
    connection.Close();
    try {
        qint64 others = 0;
        {
            db::Connection probe;
            probe.Open(connectionString);
            others = probe
                         .ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                       "current_database() AND pid <> pg_backend_pid()"))
                         .toLong();
        }
        if (others > 0)
            fail(InUse, QStringLiteral("The database is in use by another program. Close every other desk, then "
                                       "try again."));
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--single-transaction"), QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--no-owner"), QStringLiteral("--dbname=") + conninfo(link), dump});
    } catch (const core::RuntimeError &) {
        reopen(connection, connectionString);
        throw;
    }
}

} // namespace

QString BackupFolderOfDrive(const QString &letter)
{
    const QString key = core::Trim(letter).toUpper();
    QString folder;
    if (key.size() == 1 && key[0] >= u'A' && key[0] <= u'Z')
        ReadIniValue(QStringLiteral("Drives"), key, folder);
    folder = core::Trim(folder);
    if (folder.isEmpty() || !core::FolderExists(folder))
        fail(DeviceUnavailable, QStringLiteral("Device unavailable"));
    return QDir(folder).filePath(BackupFolderName);
}

QString BackupFileName(const db::Connection &connection)
{
    const db::DataLink link = linkOf(connection);
    if (link.engine == db::Engine::SQLite)
        return QFileInfo(link.dataSource).fileName();
    // A name that could reach outside the folder is not a file name.
    if (link.database.contains(u'/') || link.database.startsWith(u'.') || link.database.isEmpty())
        fail(core::errors::Unspecified, QStringLiteral("Bad file name or number"));
    return link.database + QStringLiteral(".dump");
}

void BackUpDatabase(db::Connection &connection, const QString &backupFolder)
{
    if (!QDir().mkpath(backupFolder))
        fail(core::errors::PathFileAccess, QStringLiteral("Cannot make the folder %1").arg(backupFolder));
    const QString name = BackupFileName(connection);
    const FolderRun run(backupFolder, isBackupLeftover);
    const TemporaryFile temp{QDir(backupFolder).filePath(QStringLiteral(".") + name + QStringLiteral(".part"))};
    QFile::remove(temp.path);
    makeEmptyOwnerOnly(temp.path, QStringLiteral("Cannot write the backup"));
    const db::DataLink link = linkOf(connection);
    if (link.engine == db::Engine::SQLite) {
        connection.Execute(QStringLiteral("VACUUM INTO ?"), {temp.path});
        checkSqliteCopy(temp.path);
    } else {
        runTool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp.path,
                                            QStringLiteral("--dbname=") + conninfo(link)});
        checkDump(temp.path);
    }
    check(core::SyncFile(temp.path), QStringLiteral("Cannot write the backup"));
    check(core::RenameFile(temp.path, QDir(backupFolder).filePath(name)), QStringLiteral("Cannot write the backup"));
}

int CopyPhotos(const QString &from, const QString &to)
{
    const FolderRun run(to, isBackupLeftover);
    int copied = 0;
    for (const QFileInfo &photo : photosIn(from)) {
        check(copyPhoto(photo.absoluteFilePath(), QDir(to).filePath(photo.fileName())),
              QStringLiteral("Cannot copy %1").arg(photo.fileName()));
        ++copied;
    }
    return copied;
}

RestoreOutcome RestoreDatabase(db::Connection &connection, const QString &backupFolder, const QString &imagesFolder)
{
    if (!core::FolderExists(backupFolder))
        fail(PathNotFound, QStringLiteral("Path not found: %1").arg(backupFolder));
    const QString copy = QDir(backupFolder).filePath(BackupFileName(connection));
    if (!core::FileExists(copy))
        fail(FileNotFound, QStringLiteral("File not found: %1").arg(copy));
    const QString connectionString = connection.ConnectionString();
    const db::DataLink link = linkOf(connection);
    RestoreOutcome outcome;
    outcome.photosInBackup = int(photosIn(backupFolder).size());
    if (link.engine == db::Engine::SQLite) {
        // The copy is checked beside the live file, where it will be renamed:
        // the backup itself is only read.
        const QString live = QFileInfo(link.dataSource).fileName();
        const FolderRun run(QFileInfo(link.dataSource).absolutePath(), [&](const QString &name) {
            return name == u'.' + live + QStringLiteral(".restore") ||
                   isTemporaryOf(name, u'.' + live + QStringLiteral(".restore")) ||
                   isTemporaryOf(name, live + QStringLiteral(".before-restore"));
        });
        const TemporaryFile temp{hiddenBeside(link.dataSource, QStringLiteral(".restore"))};
        QFile::remove(temp.path);
        check(core::CopyFile(copy, temp.path), QStringLiteral("Cannot read the backup"));
        setMode(temp.path, restoredMode(link.dataSource), QStringLiteral("Cannot read the backup"));
        checkSqliteCopy(temp.path);
        swapSqlite(connection, connectionString, link.dataSource, temp.path);
    } else {
        checkDump(copy);
        restorePostgres(connection, connectionString, link, copy);
    }
    outcome.databaseRestored = true;
    try {
        reopen(connection, connectionString);
        for (const QFileInfo &photo : photosIn(backupFolder)) {
            check(copyPhoto(photo.absoluteFilePath(), QDir(imagesFolder).filePath(photo.fileName())),
                  QStringLiteral("Cannot copy %1").arg(photo.fileName()));
            ++outcome.photosRestored;
        }
    } catch (const core::RuntimeError &e) {
        outcome.error = e.description();
    }
    return outcome;
}

} // namespace desk::reports
