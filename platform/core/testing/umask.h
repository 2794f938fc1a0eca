#pragma once

// For tests: a umask for the life of the object, so that a test shows which
// modes hold whatever the umask.

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace core::testing {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t previous_;
};

// The permission bits of a file, or -1 when it is missing.
inline int ModeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace core::testing
