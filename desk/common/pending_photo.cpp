#include "desk/common/pending_photo.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/records/vehicle_records.h"
#include "desk/records/visitor_records.h"

#include "platform/core/fault.h"
#include "platform/core/files.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace desk {

namespace {

// The innermost WhilePhotoTaken of a test; the desk runs on one thread.
testing::WhilePhotoTaken *&CurrentProbe()
{
    static testing::WhilePhotoTaken *probe = nullptr;
    return probe;
}

const QString GrabMark = QStringLiteral("..grab");
const QString KeptMark = QStringLiteral("..kept");

// The photo's name with a mark before the extension: an identity number
// with ".." names no photo, so this name is never another person's photo.
QString Marked(const QString &photo, const QString &mark)
{
    QString path = photo;
    path.insert(path.size() - 4, mark);
    return path;
}

[[noreturn]] void Refused(const core::FileResult &result)
{
    throw core::RuntimeError(core::errors::PathFileAccess,
                             QStringLiteral("Path/File access error (") + result.Message() + u')');
}

// Makes a new name in the folder survive a power cut.
void SyncFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The two steps of keeping an earlier photo that the file helpers lack:
// a second name for it, or an empty file standing for none. Each counts as
// a file step (core/fault.h) and is made durable in its folder. Both
// return the kept file's descriptor, or -1 with errno set.
int Step(const std::function<int()> &call)
{
    if (core::testing::FileSteps().Due()) {
        errno = EIO;
        return -1;
    }
    return call();
}

int LinkKept(const QByteArray &photo, const QByteArray &kept)
{
    if (Step([&] { return ::link(photo.constData(), kept.constData()); }) != 0)
        return -1;
    SyncFolderOf(kept);
    return ::open(kept.constData(), O_RDONLY | O_CLOEXEC);
}

int MakeEmptyKept(const QByteArray &kept)
{
    const int fd = Step([&] { return ::open(kept.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    if (fd >= 0)
        SyncFolderOf(kept);
    return fd;
}

void RemoveIfThere(const QString &path)
{
    // One that stays is the next start's to remove.
    if (QFileInfo(path).isFile())
        (void)core::RemoveFile(path);
}

// The temporary files the file helpers left while writing a frame.
void RemoveFrameTemporaries(const QString &grabbed)
{
    const QFileInfo info(grabbed);
    const QDir folder = info.dir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (core::TemporaryTarget(name) == info.fileName())
            (void)core::RemoveFile(folder.filePath(name));
    }
}

} // namespace

QString PublishGrabbedPhoto(const QString &grabbed, const QString &folder, const QString &idNumber)
{
    const QString photo = PhotoFileToWrite(folder, idNumber);
    // rename() replaces the earlier photo in one step: a reader sees the old
    // picture or the new one, never none.
    if (const core::FileResult renamed = core::RenameFile(grabbed, photo); !renamed)
        Refused(renamed);
    return photo;
}

void DiscardGrabbedPhoto(const QString &grabbed)
{
    if (!grabbed.isEmpty())
        RemoveIfThere(grabbed);
}

QString GrabbedPhotoPath(const QString &folder, const QString &idNumber)
{
    return Marked(PhotoFileToWrite(folder, idNumber), GrabMark);
}

PendingPhoto::~PendingPhoto() { Withdraw(); }

void PendingPhoto::Begin(const QString &folder, const QString &idNumber)
{
    Withdraw();
    const QString photo = PhotoFileToWrite(folder, idNumber);
    const QString kept = Marked(photo, KeptMark);
    const QByteArray keptName = QFile::encodeName(kept);
    const int fd = core::FileExists(photo) ? LinkKept(QFile::encodeName(photo), keptName) : MakeEmptyKept(keptName);
    if (fd < 0)
        Refused(core::FileResult(errno));
    // Held until the save ends: another desk's start-up leaves it alone.
    ::flock(fd, LOCK_EX);
    photo_ = photo;
    kept_ = kept;
    grabbed_ = Marked(photo, GrabMark);
    lock_ = fd;
    placed_ = false;
}

QString PendingPhoto::PutInPlace(const QString &grabbed)
{
    // A save tried again puts it in place once.
    if (placed_)
        return photo_;
    if (const core::FileResult renamed = core::RenameFile(grabbed, photo_); !renamed) {
        DiscardGrabbedPhoto(grabbed);
        Refused(renamed);
    }
    placed_ = true;
    return photo_;
}

void PendingPhoto::Keep()
{
    if (kept_.isEmpty())
        return;
    // A kept file that stays is settled at the next start.
    (void)core::RemoveFile(kept_);
    End();
}

void PendingPhoto::Withdraw()
{
    if (kept_.isEmpty())
        return;
    if (!placed_) {
        DiscardGrabbedPhoto(grabbed_);
    } else if (QFileInfo(kept_).size() > 0) {
        // The earlier photo not put back stays kept, for the next start.
        if (!core::RenameFile(kept_, photo_))
            return End();
    } else {
        RemoveIfThere(photo_);
    }
    RemoveIfThere(kept_);
    End();
}

void PendingPhoto::Leave() { End(); }

void PendingPhoto::End()
{
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
    kept_.clear();
    photo_.clear();
    grabbed_.clear();
    placed_ = false;
}

namespace {

// A lookup that fails lets the lock go before it reaches the caller.
bool StoredOrClose(const std::function<bool(const QString &)> &stored, const QString &idNumber, int fd)
{
    try {
        return stored(core::Trim(idNumber));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// What a killed save of the one number left, settled before a save
// photographs it.
void SettlePendingPhoto(const QString &folder, const QString &idNumber,
                        const std::function<bool(const QString &)> &stored)
{
    const QString photo = PhotoFileToWrite(folder, idNumber);
    const QString kept = Marked(photo, KeptMark);
    const QString grabbed = Marked(photo, GrabMark);
    const int fd = ::open(QFile::encodeName(kept).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // A desk still saving holds its kept file locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        const bool earlier = QFileInfo(kept).size() > 0;
        if (QFileInfo(grabbed).isFile()) {
            // Killed before the frame was put in place: the photo is the
            // earlier one still.
            RemoveIfThere(grabbed);
        } else if (!StoredOrClose(stored, idNumber, fd)) {
            // The earlier photo not put back stays kept, for the next start.
            if (earlier && !core::RenameFile(kept, photo)) {
                ::close(fd);
                return;
            }
            if (!earlier)
                RemoveIfThere(photo);
        }
        RemoveIfThere(kept);
        ::close(fd);
    } else {
        // A frame never put in place: a photo taken again and never saved.
        RemoveIfThere(grabbed);
    }
    RemoveFrameTemporaries(grabbed);
}

} // namespace

void SettlePendingPhotos(const std::function<bool(const QString &)> &stored)
{
    QString folder;
    if (!ReadImagesFolder(folder) || core::Trim(folder).isEmpty())
        return;
    static const QRegularExpression pending(QStringLiteral("^(.+)\\.\\.(grab|kept)\\.jpg$"));
    QStringList numbers;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        // A helper's temporary file is hidden; a frame or kept file is not.
        const QString temporaryOf = core::TemporaryTarget(name);
        if (temporaryOf.isEmpty() && name.startsWith(u'.'))
            continue;
        const QRegularExpressionMatch match = pending.match(temporaryOf.isEmpty() ? name : temporaryOf);
        if (match.hasMatch() && !numbers.contains(match.captured(1)))
            numbers << match.captured(1);
    }
    for (const QString &number : numbers) {
        // A name no photo can have, or a lookup that failed: left as it
        // is for the next start.
        PassOver([&] { SettlePendingPhoto(folder, number, stored); });
    }
}

QString PendingPhoto::Take(const QString &folder, const QString &idNumber, const std::function<QString()> &grab)
{
    if (DbConnection().InTransaction())
        throw core::RuntimeError(db::errors::NotAllowed, QStringLiteral("A photo is taken before the save's "
                                                                        "transaction begins, never inside it."));
    try {
        SettlePendingPhoto(folder, idNumber,
                           [](const QString &number) { return VisitorStored(DbConnection(), number); });
        Begin(folder, idNumber);
        QString grabbed = grab();
        if (testing::WhilePhotoTaken *probe = CurrentProbe()) {
            ++probe->taken_;
            if (probe->step_)
                probe->step_();
        }
        return grabbed;
    } catch (...) {
        Withdraw();
        throw;
    }
}

std::function<void()> PendingPhoto::Placing(const QString &grabbed)
{
    if (grabbed.isEmpty())
        return {};
    return [this, grabbed] { PutInPlace(grabbed); };
}

void PendingPhoto::Store(const std::function<void()> &place,
                         const std::function<bool(const std::function<void()> &beforeCommit)> &write)
{
    bool stored = false;
    try {
        stored = write(place);
    } catch (const core::RuntimeError &e) {
        if (e.Number() == db::errors::OutcomeUnknown)
            Leave();
        else
            Withdraw();
        throw;
    }
    if (stored)
        Keep();
    else
        Withdraw();
}

testing::WhilePhotoTaken::WhilePhotoTaken(std::function<void()> step) : step_(std::move(step)), outer_(CurrentProbe())
{
    CurrentProbe() = this;
}

testing::WhilePhotoTaken::~WhilePhotoTaken() { CurrentProbe() = outer_; }

bool VisitorStored(db::Connection &connection, const QString &number)
{
    return records::HasVisitor(connection, number) || records::HasVehicleRow(connection, number);
}

} // namespace desk
