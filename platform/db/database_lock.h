#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace db {

// Who holds a SQLite database file. Every open connection keeps a shared
// lock on the lock file beside the database (its name plus ".lock"); a
// program that must be the only one on the file (a restore that replaces it)
// takes the lock exclusively, without waiting. The locks are flock(2) locks
// on a descriptor of their own, so two connections of one process conflict
// as two programs do, and a program that dies lets go of its lock. The last
// holder to let go removes the lock file.
//
// Ownership: the lock is held from TryTake until the object is destroyed.
class DatabaseLock {
public:
    enum class Mode { Shared, Exclusive };

    // The lock, or nullptr when another holder's lock excludes it. Raises
    // core::RuntimeError Unspecified when the lock file cannot be opened or
    // made (a folder the user may not write).
    static std::unique_ptr<DatabaseLock> TryTake(const QString &databaseFile, Mode mode);

    static QString LockFilePath(const QString &databaseFile);

    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

private:
    DatabaseLock(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    QByteArray path_;
};

} // namespace db
