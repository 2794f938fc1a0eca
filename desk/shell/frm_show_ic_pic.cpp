#include "desk/shell/frm_show_ic_pic.h"

#include "desk/common/handler_trap.h"

#include "idcard/automation/include/lectora/my_lectora.h"
#include "idcard/contracts/krd45_settings.h"
#include "platform/core/files.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"
#include "platform/imaging/image_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk {

namespace {

constexpr long PathFileAccessError = 75;
constexpr long ObjectRequired = 424;
constexpr long InvalidPicture = 481;

// Replaces the file with bytes; a card photo is personal data, so the file
// is readable by its owner alone.
void WriteOwnerOnly(const QString &path, const QByteArray &bytes)
{
    if (!core::WriteFile(path, bytes, 0600))
        throw core::RuntimeError(PathFileAccessError, QStringLiteral("Path/File access error"));
}

// The photo as shown from OwnerPhoto.dat. A program folder that refuses the
// file (read-only, say) does not keep the card's photo from showing: it is
// shown from the bytes themselves, which nothing else needs.
QImage PassedThroughFile(const QByteArray &bytes)
{
    try {
        WriteOwnerOnly(OwnerPhotoPath(), bytes);
    } catch (const core::RuntimeError &) {
        const QImage picture = QImage::fromData(bytes);
        if (picture.isNull())
            throw core::RuntimeError(InvalidPicture, QStringLiteral("Invalid picture"));
        return picture;
    }
    return imaging::LoadPicture(OwnerPhotoPath());
}

// Makes folder with mode 0700, or takes the one there when it is a real
// folder (no link) of this user's, tightened to 0700.
bool MakePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                     ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return own;
}

// A card photo is personal data: no copy outlives its display.
void RemoveChipPhoto()
{
    if (const QString chip = ChipPhotoPath(); !chip.isEmpty())
        QFile::remove(chip);
}

} // namespace

QString OwnerPhotoPath() { return core::ProgramFile(QStringLiteral("OwnerPhoto.dat")); }

QString PrivatePhotoFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        const QString folder = runtime + QStringLiteral("/calvane");
        if (MakePrivateFolder(folder))
            return folder;
    }
    // QTemporaryDir makes its folder 0700 under a name no one can foresee.
    static QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/calvane-XXXXXX"));
    return temporary.isValid() ? temporary.path() : QString();
}

QString ChipPhotoPath() { return qEnvironmentVariable(krd45::settings::PhotoPath); }

frmShowICPic::frmShowICPic() : forms::Window(QStringLiteral("frmShowICPic"))
{
    SetCaption(QStringLiteral("IC Image"));
    SetClientSize(2550, 3480);
    fraImage.Move(120, 0, 2295, 2775);
    picImage.Move(120, 240, 2055, 2415);
    picImage.SetStretch(true);
    cmdClose.Move(720, 2910, 1095, 400);
    cmdClose.Click = [this] { Unload(); };
}

void frmShowICPic::Form_Load() { DisplayImage(); }

void frmShowICPic::DisplayImage()
{
    OnError(
        [&] {
            if (!reader_)
                throw core::RuntimeError(ObjectRequired, QStringLiteral("Object required"));
            QByteArray image;
            int16_t size = 0;
            lectora::Collection properties;
            reader_->getPhoto(image, size, properties);
            // The reader chain's own copy has served once the bytes are here.
            RemoveChipPhoto();
            picImage.SetPicture(PassedThroughFile(image));
            picImage.widget()->repaint();
        },
        [&](const core::RuntimeError &e) {
            forms::ShowError(e);
            Unload();
        });
}

void frmShowICPic::Form_Unload(int &)
{
    QFile::remove(OwnerPhotoPath());
    RemoveChipPhoto();
}

} // namespace desk
