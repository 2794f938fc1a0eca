#include "frm_show_ic_pic.h"

#include "core/program_folder.h"
#include "core/runtime_error.h"
#include "forms/msgbox.h"
#include "imaging/image_file.h"
#include "lectora/my_lectora.h"

#include <QFile>

namespace desk {

namespace {

constexpr long PathFileAccessError = 75;
constexpr long ObjectRequired = 424;

// Replaces the file with bytes; a card photo is personal data, so the file
// is created readable by its owner alone.
void WriteOwnerOnly(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw core::RuntimeError(PathFileAccessError, QStringLiteral("Path/File access error"));
}

} // namespace

QString OwnerPhotoPath()
{
    return core::ProgramFile(QStringLiteral("OwnerPhoto.dat"));
}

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

void frmShowICPic::Form_Load()
{
    DisplayImage();
}

void frmShowICPic::DisplayImage()
{
    try {
        if (!reader_)
            throw core::RuntimeError(ObjectRequired, QStringLiteral("Object required"));
        QByteArray image;
        int16_t size = 0;
        lectora::Collection properties;
        reader_->getPhoto(image, size, properties);
        WriteOwnerOnly(OwnerPhotoPath(), image);
        picImage.SetPicture(imaging::LoadPicture(OwnerPhotoPath()));
        picImage.widget()->repaint();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        Unload();
    }
}

void frmShowICPic::Form_Unload(int &)
{
    QFile::remove(OwnerPhotoPath());
}

} // namespace desk
