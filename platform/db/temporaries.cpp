#include "platform/db/temporaries.h"

#include "platform/core/file_helpers.h"
#include "platform/core/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

FolderRun::FolderRun(const QString &folder, const std::function<bool(const QString &)> &leftover)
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

FolderRun::~FolderRun()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TemporaryFile::~TemporaryFile() { QFile::remove(path); }

bool IsTemporaryOf(const QString &name, const QString &target) { return core::TemporaryTarget(name) == target; }

void MakeEmptyOwnerOnly(const QString &path, const QString &what)
{
    const auto failed = [&](int error) {
        throw core::RuntimeError(core::errors::PathFileAccess,
                                 QStringLiteral("%1: %2").arg(what, core::FileResult(error).Message()));
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        failed(errno);
    const bool set = ::fchmod(fd, 0600) == 0;
    const int error = errno;
    ::close(fd);
    if (!set)
        failed(error);
}

} // namespace db
