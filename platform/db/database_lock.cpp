#include "platform/db/database_lock.h"

#include "platform/db/errors.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

QString DatabaseLock::LockFilePath(const QString &databaseFile) { return databaseFile + QStringLiteral(".lock"); }

namespace {

int LockNow(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Whether fd still is the file at path: the last holder removes the file as
// it lets go, and a lock on a removed file would be seen by no one.
bool StillThere(int fd, const QByteArray &path)
{
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

std::unique_ptr<DatabaseLock> DatabaseLock::TryTake(const QString &databaseFile, Mode mode)
{
    const QByteArray path = QFile::encodeName(LockFilePath(databaseFile));
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            Raise(core::errors::Unspecified, QStringLiteral("Cannot open the lock file of the database '%1': %2")
                                                 .arg(databaseFile, QString::fromLocal8Bit(std::strerror(errno))));
        const int error = LockNow(fd, mode == Mode::Shared ? LOCK_SH : LOCK_EX);
        if (error == 0 && StillThere(fd, path))
            return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd, path));
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        if (error != 0)
            Raise(core::errors::Unspecified, QStringLiteral("Cannot lock the database '%1': %2")
                                                 .arg(databaseFile, QString::fromLocal8Bit(std::strerror(error))));
    }
}

DatabaseLock::~DatabaseLock()
{
    // The last holder leaves no lock file behind.
    if (LockNow(fd_, LOCK_EX) == 0)
        ::unlink(path_.constData());
    ::close(fd_);
}

} // namespace db
