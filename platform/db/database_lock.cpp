#include "database_lock.h"

#include "errors.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

QString DatabaseLock::LockFilePath(const QString &databaseFile) { return databaseFile + QStringLiteral(".lock"); }

std::unique_ptr<DatabaseLock> DatabaseLock::TryTake(const QString &databaseFile, Mode mode)
{
    const QByteArray path = QFile::encodeName(LockFilePath(databaseFile));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        raise(core::errors::Unspecified, QStringLiteral("Cannot open the lock file of the database '%1': %2")
                                             .arg(databaseFile, QString::fromLocal8Bit(std::strerror(errno))));
    int result;
    do {
        result = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        raise(core::errors::Unspecified, QStringLiteral("Cannot lock the database '%1': %2")
                                             .arg(databaseFile, QString::fromLocal8Bit(std::strerror(error))));
    }
    return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd));
}

DatabaseLock::~DatabaseLock() { ::close(fd_); }

} // namespace db
