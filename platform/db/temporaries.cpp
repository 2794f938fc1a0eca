/*
 * Makes, recognises and removes the temporary files of a backup or restore.
 */
#include "platform/db/temporaries.h"

#include "platform/core/files.h"
#include "platform/core/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

TemporaryFile::~TemporaryFile() { QFile::remove(path); }

bool IsTemporaryOf(const QString &name, const QString &target) { return core::TemporaryTarget(name) == target; }

void MakeEmptyOwnerOnly(const QString &path, const QString &what)
{
    const auto failed = [&](int error) {
        throw core::RuntimeError(core::errors::PathFileAccess,
                                 QStringLiteral("%1: %2").arg(what, core::FileResult(error).Message()));
    };
    // O_EXCL makes the open fail when path already exists, so another run's file is never reused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        failed(errno);
    // The umask can clear bits of the mode given to open, so the mode is set again.
    const bool set = ::fchmod(fd, 0600) == 0;
    // Kept because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!set)
        failed(error);
}

} // namespace db
