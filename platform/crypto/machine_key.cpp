#include "platform/crypto/machine_key.h"

#include "platform/core/files.h"
#include "platform/core/folder_run.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/crypto/sodium_init.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crypto {

namespace {

// The key file's mode: its owner writes it, the desk users' group reads it.
constexpr int KeyMode = 0640;
// The mode of a folder made for it, so that the group reaches the file.
constexpr mode_t FolderMode = 0750;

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

[[noreturn]] void AccessError(const QString &what) { throw core::RuntimeError(core::errors::PathFileAccess, what); }

QString KeyPath()
{
    const QByteArray set = qgetenv("CALVANE_MACHINE_KEY");
    if (!set.isEmpty())
        return QFile::decodeName(set);
    return core::ProgramFile(QStringLiteral("calvane.key"));
}

// Makes each missing folder of path's parent, mode 0750 whatever the umask.
void MakeParentFolders(const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = path.left(slash);
        if (::mkdir(folder.constData(), FolderMode) == 0)
            ::chmod(folder.constData(), FolderMode);
        else if (errno != EEXIST)
            AccessError(QStringLiteral("The folder of the machine key cannot be made."));
    }
}

// A fresh key, put in place only where no file is: two programs starting at
// once agree on one key (the loser reads the winner's), and a reader never
// sees a partly written key.
void CreateKey(const QString &path)
{
    MakeParentFolders(QFile::encodeName(path));
    // A start killed as it wrote the key leaves its temporary for this one.
    const core::FolderRun run(path);
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    const core::FileResult made = core::WriteNewFile(
        path, QByteArrayView(reinterpret_cast<const char *>(key), sizeof key), KeyMode);
    sodium_memzero(key, sizeof key);
    if (!made && made.Error() != EEXIST)
        AccessError(QStringLiteral("The machine key file %1 cannot be made: %2").arg(path, made.Message()));
}

// A key that another user could have written, or that every user can read,
// protects nothing: it is refused, neither used nor replaced.
void RefuseUnsafe(const QString &path, const struct stat &st)
{
    const auto refuse = [&](const QString &why) {
        AccessError(QStringLiteral("The machine key file %1 is refused: %2.").arg(path, why));
    };
    if (!S_ISREG(st.st_mode))
        refuse(QStringLiteral("it is not a plain file"));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        refuse(QStringLiteral("users other than its owner can change it; give it mode 0640"));
    if (st.st_mode & S_IROTH)
        refuse(QStringLiteral("every user can read it; give it mode 0640"));
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        refuse(QStringLiteral("it belongs to another user; it must belong to root or to this user"));
}

} // namespace

MachineKey::MachineKey()
{
    EnsureSodium();
    const QString path = KeyPath();
    const QByteArray file = QFile::encodeName(path);
    int raw = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (raw < 0 && errno == ENOENT) {
        CreateKey(path);
        raw = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    }
    const Fd fd(raw);
    if (fd.get() < 0)
        AccessError(QStringLiteral("The machine key file %1 cannot be read.").arg(path));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        AccessError(QStringLiteral("The machine key file %1 cannot be read.").arg(path));
    RefuseUnsafe(path, st);
    if (st.st_size != off_t(sizeof bytes_) || ::read(fd.get(), bytes_, sizeof bytes_) != ssize_t(sizeof bytes_))
        throw core::RuntimeError(core::errors::BadData,
                                 QStringLiteral("The machine key file %1 is damaged.").arg(path));
}

MachineKey::~MachineKey() { sodium_memzero(bytes_, sizeof bytes_); }

} // namespace crypto
