#include "platform/core/files.h"

#include "platform/core/fault.h"
#include "platform/core/outside_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// One counted step: EIO when the injected failure is due, else the call's
// own errno when it fails, 0 when it succeeds.
template <class Call>
int Step(Call call)
{
    if (testing::FileSteps().Due())
        return EIO;
    return call() ? 0 : errno;
}

int WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        ssize_t n = 0;
        const int e = Step([&] {
            do
                n = ::write(fd, data, size_t(size));
            while (n < 0 && errno == EINTR);
            return n >= 0;
        });
        if (e)
            return e;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Makes a rename or an unlink in the folder survive a power cut. The change
// itself is done by then, so a failure here is not the caller's to handle.
void SyncFolder(const QByteArray &path)
{
    const Fd folder(::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

// A temporary file ".<name>.<random>" beside a target, removed again when the
// object goes unless it was renamed into place.
class TempFile {
public:
    TempFile(const QByteArray &target, mode_t createMode)
    {
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray stem = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
        for (int attempt = 0; attempt < 16; ++attempt) {
            path_ = stem + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            int fd = -1;
            error_ = Step([&] {
                return (fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode)) >= 0;
            });
            fd_.Reset(fd);
            if (error_ != EEXIST)
                break;
        }
        if (error_)
            path_.clear();
    }
    ~TempFile()
    {
        fd_.Reset();
        if (!path_.isEmpty())
            ::unlink(path_.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int Error() const { return error_; }
    int Descriptor() const { return fd_.get(); }
    const QByteArray &Path() const { return path_; }
    void Renamed() { path_.clear(); }

private:
    Fd fd_;
    QByteArray path_;
    int error_ = 0;
};

// The temporary file for a writer that makes its content as it goes, in
// many small writes: they are held and written 64 KiB at a time, each a
// counted step. The writer may seek back and read.
class TempDevice final : public QIODevice {
public:
    explicit TempDevice(int fd) : fd_(fd) { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    // Writes what is still held; the errno of the first write that failed.
    int Finish()
    {
        Flush();
        return error_;
    }

    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat st {};
        const qint64 written = ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
        return std::max(written, qint64(::lseek(fd_, 0, SEEK_CUR)) + held_.size());
    }
    bool seek(qint64 pos) override
    {
        return Flush() && QIODevice::seek(pos) && ::lseek(fd_, off_t(pos), SEEK_SET) == pos;
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (!Flush())
            return -1;
        ssize_t n = 0;
        do
            n = ::read(fd_, data, size_t(max));
        while (n < 0 && errno == EINTR);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (error_)
            return -1;
        held_.append(data, qsizetype(size));
        if (held_.size() >= Held)
            Flush();
        return error_ ? -1 : size;
    }

private:
    static constexpr qsizetype Held = 64 * 1024;

    bool Flush()
    {
        if (!error_ && !held_.isEmpty())
            error_ = WriteAll(fd_, held_.constData(), held_.size());
        held_.clear();
        return !error_;
    }

    const int fd_;
    QByteArray held_;
    int error_ = 0;
};

enum class Placement { Replace, OnlyNew };

// The common path of every helper that makes a file: fill writes the content
// into the temporary file's descriptor and returns 0 or an errno.
FileResult WriteThrough(const QString &path, int mode, Placement placement, const std::function<int(int)> &fill)
{
    // A link is followed: the file it names is the one replaced.
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    int bits = mode;
    if (bits == PrivateMode) {
        struct stat old {};
        bits = ::stat(target.constData(), &old) == 0 ? int(old.st_mode & 0770) : 0600;
    }
    TempFile temp(target, 0600);
    int e = temp.Error();
    if (!e)
        e = fill(temp.Descriptor());
    // Set after the fact: open() gives the mode less the umask.
    if (!e)
        e = Step([&] { return ::fchmod(temp.Descriptor(), mode_t(bits)) == 0; });
    if (!e)
        e = Step([&] { return ::fsync(temp.Descriptor()) == 0; });
    if (!e && placement == Placement::Replace) {
        e = Step([&] { return ::rename(temp.Path().constData(), target.constData()) == 0; });
        if (!e)
            temp.Renamed();
    } else if (!e) {
        // link() never replaces: the loser of a race keeps the winner's file.
        e = Step([&] { return ::link(temp.Path().constData(), target.constData()) == 0; });
    }
    if (e)
        return FileResult(e);
    SyncFolder(target);
    return {};
}

} // namespace

QString TemporaryTarget(const QString &fileName)
{
    // ".<target>.<hex>", as TempFile makes them.
    static const QRegularExpression temporary(QStringLiteral("^\\.(.+)\\.[0-9a-f]{1,8}$"));
    const QRegularExpressionMatch match = temporary.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.isFile() && !fi.fileName().startsWith(QLatin1Char('.'));
}

bool FolderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString FileResult::Message() const
{
    if (error_ == 0)
        return {};
    return reason_.isEmpty() ? QString::fromLocal8Bit(std::strerror(error_)) : reason_;
}

FileResult WriteFile(const QString &path, QByteArrayView bytes, int mode)
{
    return WriteThrough(path, mode, Placement::Replace,
                        [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

FileResult WriteFileAsMade(const QString &path, const std::function<bool(QIODevice &)> &make, int mode)
{
    return WriteThrough(path, mode, Placement::Replace, [&](int fd) {
        TempDevice device(fd);
        const bool made = make(device);
        const int e = device.Finish();
        return e ? e : made ? 0 : EIO;
    });
}

FileResult WriteNewFile(const QString &path, QByteArrayView bytes, int mode)
{
    return WriteThrough(path, mode, Placement::OnlyNew,
                        [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

FileResult CopyFile(const QString &from, const QString &to, int mode)
{
    // Opened as any outside file is, so that a pipe in from's place cannot
    // hold the copy.
    OutsideFile opened;
    const Fd source(OpenOutsideFile(QFile::encodeName(from).constData(), SIZE_MAX, opened));
    if (source.get() < 0) {
        if (opened.kind == OutsideFileKind::Missing || opened.kind == OutsideFileKind::Unreadable)
            return FileResult(opened.error);
        return FileResult(EISDIR, QString::fromStdString(OutsideFileProblem(opened, SIZE_MAX)));
    }
    return WriteThrough(to, mode, Placement::Replace, [&](int fd) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : 0;
            if (const int e = WriteAll(fd, buffer, n))
                return e;
        }
    });
}

FileResult AppendFile(const QString &path, QByteArrayView bytes, int mode)
{
    // What stands where a plain file should: a folder fails the open, a pipe
    // with no reader too (ENXIO), one with a reader opens; each is named.
    const auto notPlain = [](const struct stat &st) {
        OutsideFile what;
        what.kind = S_ISDIR(st.st_mode) ? OutsideFileKind::Folder : OutsideFileKind::Device;
        return FileResult(EISDIR, QString::fromStdString(OutsideFileProblem(what, SIZE_MAX)));
    };
    const QByteArray file = QFile::encodeName(path);
    int opened = -1;
    struct stat st {};
    if (const int e = Step([&] {
            return (opened = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600)) >=
                   0;
        }))
        return ::stat(file.constData(), &st) == 0 && !S_ISREG(st.st_mode) ? notPlain(st) : FileResult(e);
    const Fd fd(opened);
    if (::fstat(fd.get(), &st) != 0)
        return FileResult(errno);
    if (!S_ISREG(st.st_mode))
        return notPlain(st);
    const int bits = mode == PrivateMode ? int(st.st_mode & 0770) : mode;
    int e = Step([&] { return ::fchmod(fd.get(), mode_t(bits)) == 0; });
    if (!e)
        e = WriteAll(fd.get(), bytes.data(), bytes.size());
    if (!e)
        e = Step([&] { return ::fsync(fd.get()) == 0; });
    if (e)
        return FileResult(e);
    SyncFolder(file);
    return {};
}

FileResult RenameFile(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (const int e = Step([&] { return ::rename(source.constData(), target.constData()) == 0; }))
        return FileResult(e);
    SyncFolder(target);
    if (FolderOf(source) != FolderOf(target))
        SyncFolder(source);
    return {};
}

FileResult RemoveFile(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    if (const int e = Step([&] { return ::unlink(file.constData()) == 0; }))
        return FileResult(e);
    SyncFolder(file);
    return {};
}

FileResult SyncFile(const QString &path)
{
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return FileResult(errno);
    return FileResult(Step([&] { return ::fsync(fd.get()) == 0; }));
}

FileResult MakeFolder(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0)
        return FileResult(S_ISDIR(st.st_mode) ? 0 : EEXIST);
    if (folder != "/")
        if (const FileResult parent = MakeFolder(QFile::decodeName(FolderOf(folder))); !parent)
            return parent;
    if (const int e = Step([&] { return ::mkdir(folder.constData(), 0700) == 0; }))
        return FileResult(e == EEXIST && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : e);
    // Set after the fact: mkdir() gives the mode less the umask.
    if (const int e = Step([&] { return ::chmod(folder.constData(), 0700) == 0; }))
        return FileResult(e);
    SyncFolder(folder);
    return {};
}

} // namespace core
