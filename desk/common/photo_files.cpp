/*
 * Turns an identity number into the path of its photo, and shows, deletes or renames that photo.
 * The paths come from PhotoFilePath, so the name rules in SafeFileName hold for lookups as well as
 * for changes; deleting and renaming go through PhotoFileToWrite, which refuses a blank number
 * too. ShowPhoto and RenamePhotoFile read the images folder from the settings file on each call,
 * while the other photo functions take it from their caller. A bad number raises in
 * DeletePhotoFile and PhotoFileExists, shows the error box in RenamePhotoFile, and gives the
 * default picture in ShowPhoto.
 */
#include "desk/common/photo_files.h"

#include "desk/base/pass_over.h"

#include "desk/common/settings_file.h"

#include "platform/core/files.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/control.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/picture_box.h"
#include "platform/imaging/picture_cache.h"

#include <QFile>
#include <QFileInfo>

namespace desk {

namespace {

constexpr long FileNotFound = 53;
constexpr long PermissionDenied = 70;

// A leading dot would name a hidden file that lookups and the backup pass
// over.
bool SafeFileName(const QString &name)
{
    // The ".." test covers the whole name, not just a path step: "A1..kept" would otherwise give
    // "A1..kept.jpg", the file in which a save keeps the earlier photo of A1.
    if (name.startsWith(u'.') || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// A visitor looked up again, and the default picture, are not decoded again.
void Load(forms::PictureBox &image, const QString &path) { image.SetPicture(imaging::LoadCachedPicture(path)); }

} // namespace

bool ReadImagesFolder(QString &folder)
{
    folder.clear();
    return ReadIniValue(QLatin1String(ImagesFolderSection), QLatin1String(ImagesFolderKey), folder);
}

IniWrite WriteImagesFolder(const QString &folder)
{
    return WriteIniValue(QLatin1String(ImagesFolderSection), QLatin1String(ImagesFolderKey), folder);
}

QString PhotoFilePath(const QString &folder, const QString &idNumber)
{
    const QString name = core::Trim(idNumber);
    // The folder is trimmed for this test alone and joined as given; an empty one would turn "A1"
    // into "/A1.jpg".
    if (core::Trim(folder).isEmpty() || !SafeFileName(name))
        throw core::RuntimeError(BadFileName, QStringLiteral("Bad file name or number"));
    return folder + u'/' + name + QStringLiteral(".jpg");
}

QString PhotoFileToWrite(const QString &folder, const QString &idNumber)
{
    // A blank number would name ".jpg", a hidden file of nobody.
    if (core::Trim(idNumber).isEmpty())
        throw core::RuntimeError(BadFileName, QStringLiteral("Bad file name or number"));
    return PhotoFilePath(folder, idNumber);
}

// Relies on PhotoFilePath raising for a bad number, which PassOver turns into false. A blank
// number passes, since the test for it sits in PhotoFileToWrite.
bool NamesAPhoto(const QString &idNumber)
{
    // The folder is only there to be a folder: the number alone is judged.
    return PassOver(false, [&] {
        PhotoFilePath(QStringLiteral("."), idNumber);
        return true;
    });
}

bool IsPhotoFileName(const QString &fileName)
{
    if (!fileName.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        return false;
    // Cuts the four characters of ".jpg": "B2.JPG" leaves "B2", while "A1..kept.jpg" leaves
    // "A1..kept", which SafeFileName refuses.
    const QString number = fileName.chopped(4);
    return !core::Trim(number).isEmpty() && SafeFileName(number);
}

QString DefaultPhotoPath() { return core::ProgramFile(QStringLiteral("Pelmo.jpg")); }

void ShowPhoto(forms::PictureBox &image, forms::Control &video, const QString &idNumber, const QString &secondIdNumber)
{
    QString folder;
    if (!ReadImagesFolder(folder)) {
        forms::MsgBox(QStringLiteral("Failed to get image folder path."), forms::VbExclamation);
        return;
    }
    // The lookup is inside the try as well, so a number or folder that PhotoFilePath refuses ends
    // at the default picture; when idNumber is the bad one, secondIdNumber is not tried.
    try {
        QString found;
        if (PhotoFileExists(folder, idNumber))
            found = PhotoFilePath(folder, idNumber);
        else if (!secondIdNumber.isEmpty() && PhotoFileExists(folder, secondIdNumber))
            found = PhotoFilePath(folder, secondIdNumber);
        if (found.isEmpty())
            Load(image, DefaultPhotoPath());
        else
            Load(image, found);
    } catch (const core::RuntimeError &) {
        // An unreadable or vanished photo is no reason to stop the caller.
        Load(image, DefaultPhotoPath());
    }
    // Reached once a picture is loaded; if the default picture fails too, both controls keep the
    // visibility they had.
    image.SetVisible(true);
    video.SetVisible(false);
}

bool PhotoFileExists(const QString &folder, const QString &idNumber)
{
    return core::FileExists(PhotoFilePath(folder, idNumber));
}

void DeletePhotoFile(const QString &folder, const QString &idNumber)
{
    const QString path = PhotoFileToWrite(folder, idNumber);
    const QFileInfo info(path);
    if (!info.isFile())
        throw core::RuntimeError(FileNotFound, QStringLiteral("File not found"));
    // Without the force option a read-only file stays, whoever asks.
    if (!info.permissions().testFlag(QFileDevice::WriteOwner) || !QFile::remove(path))
        throw core::RuntimeError(PermissionDenied, QStringLiteral("Permission denied"));
}

void RenamePhotoFile(const QString &oldIdNumber, const QString &newIdNumber)
{
    try {
        QString folder;
        if (!ReadImagesFolder(folder))
            return;
        // Both paths are made before either file is looked for, so a bad number shows the error
        // box even when there is no photo to rename.
        const QString oldPath = PhotoFileToWrite(folder, oldIdNumber);
        const QString newPath = PhotoFileToWrite(folder, newIdNumber);
        if (QFileInfo::exists(newPath) || !QFileInfo::exists(oldPath))
            return;
        if (const core::FileResult renamed = core::RenameFile(oldPath, newPath); !renamed)
            throw core::RuntimeError(PermissionDenied, renamed.Message());
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

} // namespace desk
