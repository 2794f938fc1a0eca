#pragma once

// Backup and restore of the database and the visitor photos into and from
// the backup folder "ZWBackup" of a drive.
//
// Drives are named by a letter; calvane.ini's section "Drives" names the
// folder that stands for each letter (key "E" = "/media/usb"). A letter
// without a folder is a drive that does not exist.
//
// The database copy is made and checked before it replaces anything, each
// engine in its own way (db::Dialect's backups). Every file is written
// under a temporary name and renamed into place, so an interrupted run
// leaves the old file or the new one, never a mix; the temporaries a killed
// run leaves in the backup folder, beside the database or (a restore's) in
// the images folder go at the next run. The backup folder is made owner-only
// (0700) whatever the umask.
// Every copy is owner-only whatever the umask (a restored database keeps the
// group bits of the file it replaces). Frames the camera grabbed for a save
// that never finished ("<id>..grab.jpg") are not photos and are not copied.

#include "platform/db/errors.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace desk::reports {

// Errors raised besides the database's.
inline constexpr long DeviceUnavailable = 68;    // a letter with no folder, or whose folder is missing
inline constexpr long PathNotFound = 76;         // no backup folder
inline constexpr long FileNotFound = 53;         // no database in the backup folder
inline constexpr long InUse = db::errors::InUse; // another program holds the database

inline const QString BackupFolderName = QStringLiteral("ZWBackup");

// The backup folder of a drive letter (any case): its folder + "/ZWBackup".
// Raises DeviceUnavailable for a letter with no folder or a folder that does
// not exist.
QString BackupFolderOfDrive(const QString &letter);

// The name the database's copy has in the backup folder: the SQLite file's
// own name, or the PostgreSQL database's name with ".dump".
QString BackupFileName(const db::Connection &connection);

// Copies the database the connection has open into backupFolder (made when
// missing), while the connection stays open and usable. Raises
// core::RuntimeError when the copy cannot be made or fails its check; the
// previous copy is then as it was.
void BackUpDatabase(db::Connection &connection, const QString &backupFolder);

// Copies every regular file named *.jpg in any case from one folder into
// another, each replaced whole; returns how many. Raises at the first file
// that cannot be copied, the files copied before it staying copied.
int CopyPhotos(const QString &from, const QString &to);

// What a restore did.
struct RestoreOutcome {
    bool databaseRestored = false;
    int photosRestored = 0;
    int photosInBackup = 0;
    QString error; // of the step that failed after the database was restored; "" when none failed
};

// Replaces the database the connection has open with the copy in
// backupFolder, then copies the photos into imagesFolder. First checks the
// folder, the copy (a database whole and holding this system's tables) and
// that no other program holds the database; any failure up to here raises
// core::RuntimeError and changes nothing. Then closes the connection (every
// recordset on it loses its database until it opens again), keeps the
// current SQLite file as "<name>.before-restore", puts the copy in its place
// by one rename (PostgreSQL: restores the dump in one transaction) and opens
// the connection again. A failure after the swap does not raise: the
// outcome says what was done.
RestoreOutcome RestoreDatabase(db::Connection &connection, const QString &backupFolder, const QString &imagesFolder);

} // namespace desk::reports
