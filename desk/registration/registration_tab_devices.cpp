// The devices of the Visitor Registration tab: the identity card read and
// the visitor's photo.

#include "registration_tab.h"

#include "card_read.h"
#include "frm_registration.h"
#include "tab_support.h"
#include "visitor_photo.h"

#include "common/lookups.h"
#include "common/photo_files.h"
#include "common/reader_port.h"
#include "common/window_catalog.h"
#include "common/window_interfaces.h"

#include "core/clock.h"
#include "core/runtime_error.h"
#include "core/text.h"
#include "forms/msgbox.h"
#include "forms/show.h"
#include "forms/window.h"
#include "imaging/image_file.h"
#include "lectora/my_lectora.h"

namespace desk::registration {

namespace {

// Error number ShowCardPhoto raises when the photo window has closed itself during loading.
constexpr long ObjectWasUnloaded = 364;

} // namespace

// Reads number, name and, if enabled, photo while the reader is open, and fills the boxes only
// after the reader is closed. A failure on the way therefore leaves the identity and name boxes as
// they were. A closed port is only warned about, and the focus still goes to the identity box.
void RegistrationTab::cmdDeviceReader_Click()
{
    std::unique_ptr<lectora::MyLectora> reader;
    try {
        reader = MakeCardReader();
        reader->OpenReader(GetReaderPortNumber(window_.ReaderPort));
        if (reader->isClosed()) {
            Warn(QStringLiteral("Incorrect device PORT detected."));
        } else {
            const CardIdentity card = ReadCardIdentity(*reader);
            if (ShowIcPhotoEnabled())
                ShowCardPhoto(*reader);
            // The boxes below are filled from card, so nothing more is needed from the reader.
            reader->CloseReader();
            ComboReg_Id.SetText(card.idNumber);
            TxtReg_Name.SetText(card.name);
            // Taken from the box rather than from the card, so the field holds the trimmed text
            // the box really shows.
            CardIdNumber = core::Trim(ComboReg_Id.Text());
        }
        ComboReg_Id.SetFocus();
        reader.reset();
    } catch (const core::RuntimeError &e) {
        // Releasing the object closes a reader left open.
        reader.reset();
        // The reader is released before the message appears, so it is not held while the user
        // reads it.
        forms::ShowError(e);
    }
}

// The card's photo in the ID photo window, while the reader is still open.
void RegistrationTab::ShowCardPhoto(lectora::MyLectora &reader)
{
    // Without such a window the photo is skipped silently and the card's number and name are still
    // used.
    std::unique_ptr<forms::Window> photo = MakeWindow(QStringLiteral("frmShowICPic"));
    if (!photo)
        return;
    // The reader must be handed over before Load, because the window can already give up while
    // loading. The window works on the caller's reader, which has to stay open until ShowModal
    // returns.
    Face<IcPhotoFace>(*photo).SetObjLectora(reader);
    photo->Load();
    // A window that could not show the photo has said why and closed.
    if (!photo->IsLoaded())
        throw core::RuntimeError(ObjectWasUnloaded, QStringLiteral("Object was unloaded"));
    forms::ShowModal(*photo);
}

void RegistrationTab::StartPhotoPreview() { registration::StartPhotoPreview(V_Image, V_Video); }

// Grabs a frame to a file, publishes it under the visitor's number and shows the published file.
// Without an images folder it warns and returns before touching the preview. Later errors go on to
// the caller, which reports them.
void RegistrationTab::TakeVisitorPhoto(const QString &idNumber)
{
    QString folder;
    if (!ReadImagesFolder(folder) || core::Trim(folder).isEmpty())
        return Warn(NoImagesFolderMessage);
    const QString grabbed = GrabVisitorPhoto(V_Video, folder, idNumber, core::Now());
    try {
        // Publishing comes first because its result is the file that is loaded; if either step
        // throws, the picture is not replaced.
        V_Image.SetPicture(imaging::LoadPicture(PublishVisitorPhoto(grabbed, folder, idNumber)));
    } catch (const core::RuntimeError &) {
        DiscardGrabbedPhoto(grabbed);
        throw;
    }
    // The photo takes the preview's place only once it has loaded.
    V_Image.SetVisible(true);
    V_Video.SetVisible(false);
    CmdRecapture.SetEnabled(false);
}

// Ends a preview without taking a photo: the video is disconnected first, then the display goes
// back to this number's photo.
void RegistrationTab::StopPhotoCapture(const QString &idNumber)
{
    V_Video.Disconnect();
    ShowPhoto(V_Image, V_Video, core::Trim(idNumber), QString());
}

// Asks twice: No to the first question never starts the preview, No to the second stops it, and
// Yes to both takes the photo. Errors from all these steps end in the one handler below.
void RegistrationTab::CmdRecapture_Click()
{
    // Read once, so the prompts and the photo all use the same number.
    const QString id = core::Trim(ComboReg_Id.Text());
    try {
        if (id.isEmpty())
            return Refuse(QStringLiteral("Invalid Entry!"), CmdReg_Search);
        if (!Ask(QStringLiteral("Confirm To Recapture Image?")))
            return ShowPhoto(V_Image, V_Video, id, QString());
        StartPhotoPreview();
        if (!Ask(QStringLiteral("Confirm To Capture Image?")))
            return StopPhotoCapture(id);
        TakeVisitorPhoto(id);
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        PassOver([&] { ShowPhoto(V_Image, V_Video, id, QString()); });
    }
}

// First half of the check-in photo: returns what was grabbed for PublishCheckInPhoto, or an empty
// string when no preview device runs or grabbing failed. Errors are shown here and not passed on.
QString RegistrationTab::GrabCheckInPhoto(const QString &idNumber)
{
    QString grabbed;
    try {
        QString folder;
        ReadImagesFolder(folder);
        // A preview that did not start has said why already.
        if (V_Video.DeviceIndex() >= 0)
            grabbed = GrabVisitorPhoto(V_Video, folder, idNumber, core::Now());
    } catch (const core::RuntimeError &e) {
        // The visitor is checked in without a photo, as the box says.
        forms::ShowError(e);
    }
    // Reached after a failure as well, since the handler above does not return.
    V_Video.SetVisible(false);
    CmdRecapture.SetEnabled(false);
    return grabbed;
}

// Second half of the check-in photo: publishes the grabbed file and shows the result. On failure
// the grabbed file is discarded and the error shown, so the caller carries on either way.
void RegistrationTab::PublishCheckInPhoto(const QString &grabbed, const QString &idNumber)
{
    try {
        QString folder;
        ReadImagesFolder(folder);
        V_Image.SetPicture(imaging::LoadPicture(PublishVisitorPhoto(grabbed, folder, idNumber)));
        V_Image.SetVisible(true);
    } catch (const core::RuntimeError &e) {
        DiscardGrabbedPhoto(grabbed);
        forms::ShowError(e);
    }
}

} // namespace desk::registration
