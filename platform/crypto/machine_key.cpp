#include "machine_key.h"

#include "sodium_init.h"
#include "core/runtime_error.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crypto {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void accessError(const char *what)
{
    throw core::RuntimeError(core::errors::PathFileAccess, QString::fromLatin1(what));
}

QByteArray keyPath()
{
    const QByteArray set = qgetenv("CALVANE_MACHINE_KEY");
    if (!set.isEmpty())
        return set;
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.isEmpty() || !config.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (home.isEmpty()) {
            if (const passwd *pw = ::getpwuid(::getuid()))
                home = pw->pw_dir;
        }
        config = home + "/.config";
    }
    return config + "/calvane/machine.key";
}

// Makes each missing folder of path's parent, mode 0700.
void makeParentFolders(const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = path.left(slash);
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            accessError("The folder of the machine key cannot be made.");
    }
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes a fresh key beside path and links it into place, so that a reader
// never sees a partly written key and two programs starting at once agree on
// one key (the loser of the link keeps the winner's).
void createKey(const QByteArray &path)
{
    makeParentFolders(path);
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    const QByteArray temp = path + ".new." + QByteArray::number(qint64(::getpid())) + '.'
        + QByteArray::number(randombytes_random());
    bool written = false;
    {
        const Fd fd(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        written = fd.get() >= 0 && writeAll(fd.get(), key, sizeof key) && ::fsync(fd.get()) == 0;
    }
    sodium_memzero(key, sizeof key);
    const bool linked = written && (::link(temp.constData(), path.constData()) == 0 || errno == EEXIST);
    ::unlink(temp.constData());
    if (!linked)
        accessError("The machine key file cannot be made.");
}

} // namespace

MachineKey::MachineKey()
{
    EnsureSodium();
    const QByteArray path = keyPath();
    int raw = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (raw < 0 && errno == ENOENT) {
        createKey(path);
        raw = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    const Fd fd(raw);
    if (fd.get() < 0)
        accessError("The machine key file cannot be read.");
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size != off_t(sizeof bytes_)
        || ::read(fd.get(), bytes_, sizeof bytes_) != ssize_t(sizeof bytes_))
        throw core::RuntimeError(core::errors::BadData, QStringLiteral("The machine key file is damaged."));
}

MachineKey::~MachineKey() { sodium_memzero(bytes_, sizeof bytes_); }

} // namespace crypto
