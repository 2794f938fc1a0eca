/*
 * Moves the database and its photos between the live system and a backup folder. A drive letter is
 * first resolved to a folder; then the engine's dialect writes its copy under a hidden name, the
 * tables in it are checked, and only then does it take the place of the previous copy. Photos go
 * one at a time through the same owner-only copy in both directions. Failures raise
 * core::RuntimeError, except those after a restore has swapped the database, which are told in the
 * outcome.
 */
#include "desk/reports/backup.h"

#include "db/schema.h"
#include "desk/common/photo_files.h"
#include "desk/common/settings_file.h"

#include "platform/core/files.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/db/temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace desk::reports {

namespace {

[[noreturn]] void Fail(long number, const QString &text) { throw core::RuntimeError(number, text); }

// Turns a failed file step into an exception, so the callers can list their steps in order and the
// first failure stops the rest.
void Check(const core::FileResult &result, const QString &what)
{
    if (!result)
        Fail(core::errors::PathFileAccess, QStringLiteral("%1: %2").arg(what, result.Message()));
}

// A backup holds every table of this system.
void RequireTables(const QStringList &present)
{
    // Only the schema's names are lowered, so the names in present must already be in lower case.
    // Extra tables are ignored.
    const QSet<QString> have(present.begin(), present.end());
    for (const schema::Table &table : schema::Tables()) {
        const QString name = QString::fromLatin1(table.name.data(), qsizetype(table.name.size())).toLower();
        if (!have.contains(name))
            Fail(core::errors::Unspecified,
                 QStringLiteral("The backup is not a database of this system: it has no table %1.").arg(name));
    }
}

QFileInfoList PhotosIn(const QString &folder)
{
    QFileInfoList photos;
    // Without QDir::Hidden the dot-named temporaries are not listed. A missing folder gives an
    // empty list, not an error.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        // QDir::Files lists links to files as well, so links have to be dropped by hand.
        if (!f.isSymLink() && f.isFile() && IsPhotoFileName(f.fileName()))
            photos << f;
    }
    return photos;
}

// Photos are the visitors' data: only their owner reads them, whatever the
// umask.
constexpr int OwnerOnly = 0600;

// Copies one photo, owner-only whatever the source's mode. The source is
// read as an outside file (core::CopyFile): what turned into a pipe or a
// device after the folder was listed is refused at once.
core::FileResult CopyPhoto(const QString &from, const QString &to) { return core::CopyFile(from, to, OwnerOnly); }

// Everything hidden that a backup writes into the backup folder: the
// helpers' temporaries and the database copy's ".<name>.part".
bool IsBackupLeftover(const QString &name)
{
    return !core::TemporaryTarget(name).isEmpty() || (name.startsWith(u'.') && name.endsWith(QLatin1String(".part")));
}

// What a restore writes into the images folder: the helpers' temporaries
// of photos. Nothing else of that folder is the restore's.
bool IsRestoreLeftover(const QString &name) { return IsPhotoFileName(core::TemporaryTarget(name)); }

} // namespace

QString BackupFolderOfDrive(const QString &letter)
{
    // "e" and " E " both become the key "E". For "", "1" or "EF" nothing is looked up, and the
    // empty folder leads to the same error as an unknown drive.
    const QString key = core::Trim(letter).toUpper();
    QString folder;
    if (key.size() == 1 && key[0] >= u'A' && key[0] <= u'Z')
        ReadIniValue(QStringLiteral("Drives"), key, folder);
    folder = core::Trim(folder);
    if (folder.isEmpty() || !core::FolderExists(folder))
        Fail(DeviceUnavailable, QStringLiteral("Device unavailable"));
    return QDir(folder).filePath(BackupFolderName);
}

QString BackupFileName(const db::Connection &connection)
{
    return connection.dialect().BackupFileName(db::ResolveConnectionString(connection.ConnectionString()));
}

void BackUpDatabase(db::Connection &connection, const QString &backupFolder)
{
    Check(core::MakeFolder(backupFolder), QStringLiteral("Cannot make the folder %1").arg(backupFolder));
    const QString name = BackupFileName(connection);
    const db::FolderRun run(backupFolder, IsBackupLeftover);
    const db::TemporaryFile temp{QDir(backupFolder).filePath(QStringLiteral(".") + name + QStringLiteral(".part"))};
    // The name is the same at every run, so the copy must not meet a file left under it. Usually
    // there is none, hence no look at the result.
    QFile::remove(temp.path);
    const db::Dialect &dialect = connection.dialect();
    dialect.BackUp(connection, temp.path);
    // Checked before the rename, so a copy that lacks a table never replaces the earlier backup.
    RequireTables(dialect.BackupTables(temp.path));
    // The bytes must reach the disk before the name does, or a power cut could leave the final
    // name on an incomplete file.
    Check(core::SyncFile(temp.path), QStringLiteral("Cannot write the backup"));
    Check(core::RenameFile(temp.path, QDir(backupFolder).filePath(name)), QStringLiteral("Cannot write the backup"));
}

int CopyPhotos(const QString &from, const QString &to)
{
    const db::FolderRun run(to, IsBackupLeftover);
    int copied = 0;
    for (const QFileInfo &photo : PhotosIn(from)) {
        Check(CopyPhoto(photo.absoluteFilePath(), QDir(to).filePath(photo.fileName())),
              QStringLiteral("Cannot copy %1").arg(photo.fileName()));
        ++copied;
    }
    return copied;
}

RestoreOutcome RestoreDatabase(db::Connection &connection, const QString &backupFolder, const QString &imagesFolder)
{
    // Folder and file are told apart so that each gets its own error number.
    if (!core::FolderExists(backupFolder))
        Fail(PathNotFound, QStringLiteral("Path not found: %1").arg(backupFolder));
    const QString copy = QDir(backupFolder).filePath(BackupFileName(connection));
    if (!core::FileExists(copy))
        Fail(FileNotFound, QStringLiteral("File not found: %1").arg(copy));
    RestoreOutcome outcome;
    outcome.photosInBackup = int(PhotosIn(backupFolder).size());
    const db::Dialect &dialect = connection.dialect();
    // The dialect gets the table check as a callback, to run on the file it is about to restore. A
    // returned text means a failure after the swap, and the photos are then left alone.
    outcome.error = dialect.Restore(connection, copy,
                                    [&](const QString &file) { RequireTables(dialect.BackupTables(file)); });
    outcome.databaseRestored = true;
    if (!outcome.error.isEmpty())
        return outcome;
    try {
        const db::FolderRun run(imagesFolder, IsRestoreLeftover);
        for (const QFileInfo &photo : PhotosIn(backupFolder)) {
            Check(CopyPhoto(photo.absoluteFilePath(), QDir(imagesFolder).filePath(photo.fileName())),
                  QStringLiteral("Cannot copy %1").arg(photo.fileName()));
            ++outcome.photosRestored;
        }
    } catch (const core::RuntimeError &e) {
        // Raising here would hide that the database is already replaced. If the third of five
        // photos fails, the outcome holds 2 restored, 5 in the backup and this text.
        outcome.error = e.Description();
    }
    return outcome;
}

} // namespace desk::reports
