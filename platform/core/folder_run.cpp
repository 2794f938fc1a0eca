/*
 * Sweeps leftover temporaries from a folder under an exclusive flock, then holds a shared one
 * until destruction, which keeps later runs from sweeping meanwhile.
 */
#include "platform/core/folder_run.h"

#include "platform/core/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace core {

FolderRun::FolderRun(const QString &folder, const std::function<bool(const QString &)> &leftover)
    : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd_ < 0)
        return;
    // Fails at once while another run holds its shared lock, and the sweep is then skipped.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (f.fileName().startsWith(u'.') && !f.isSymLink() && leftover(f.fileName()))
                QFile::remove(f.absoluteFilePath());
        }
    }
    ::flock(fd_, LOCK_SH);
}

// For /d/old, .old.1f3a in /d is removed and .src.1f3a stays.
FolderRun::FolderRun(const QString &path)
    : FolderRun(QFileInfo(path).absolutePath(),
                [name = QFileInfo(path).fileName()](const QString &file) { return TemporaryTarget(file) == name; })
{
}

FolderRun::~FolderRun()
{
    // Closing the descriptor also releases the lock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace core
