// The devices of the Visitor Registration tab: the identity card read and
// the visitor's photo.

#include "desk/registration/visits/registration_tab.h"

#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/common/card_read.h"
#include "desk/common/handler_trap.h"
#include "desk/common/photo_capture.h"
#include "desk/common/photo_files.h"
#include "desk/common/reader_port.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/imaging/image_file.h"

namespace desk::registration {

// Fills the identity and name boxes from a card and moves the visitor's photo from live preview to
// stored picture. A photo takes two steps: a frame is grabbed into a file, then published under
// the visitor's number and loaded into V_Image. V_Image and V_Video take turns on the form, one
// shown while the other is hidden. Recapture runs both steps in one go, while the check-in calls
// GrabCheckInPhoto for the frame alone.
void RegistrationTab::cmdDeviceReader_Click()
{
    const CardRead read = ReadCardAtPort(GetReaderPortNumber(window_.ReaderPort));
    if (read.outcome == CardRead::Outcome::Failed)
        return;
    if (read.outcome == CardRead::Outcome::Read) {
        ComboReg_Id.SetText(read.card.idNumber);
        TxtReg_Name.SetText(read.card.name);
        // Taken back from the box rather than from the card, because the lookup compares it with
        // the box's trimmed text, which may be shorter than the card's number.
        CardIdNumber = core::Trim(ComboReg_Id.Text());
    }
    // Also reached when no card was read, so the number can be typed by hand.
    ComboReg_Id.SetFocus();
}

void RegistrationTab::StartPhotoPreview() { desk::StartPhotoPreview(V_Image, V_Video); }

void RegistrationTab::TakeVisitorPhoto(const QString &idNumber)
{
    QString folder;
    // A setting that cannot be read and one that is blank end the same way, before the camera is
    // used.
    if (!ReadImagesFolder(folder) || core::Trim(folder).isEmpty())
        return Warn(NoImagesFolderMessage);
    const QString grabbed = GrabPhotoFrame(V_Video, folder, idNumber, core::Now());
    try {
        V_Image.SetPicture(imaging::LoadPicture(PublishGrabbedPhoto(grabbed, folder, idNumber)));
    } catch (const core::RuntimeError &) {
        // The frame was never published, so its file is removed; the rethrow leaves telling the
        // user to the caller's handler.
        DiscardGrabbedPhoto(grabbed);
        throw;
    }
    V_Image.SetVisible(true);
    V_Video.SetVisible(false);
    CmdRecapture.SetEnabled(false);
}

// Gives up a capture: the camera is let go first, then the photo already stored takes the
// preview's place.
void RegistrationTab::StopPhotoCapture(const QString &idNumber)
{
    V_Video.Disconnect();
    ShowPhoto(V_Image, V_Video, core::Trim(idNumber), QString());
}

void RegistrationTab::CmdRecapture_Click()
{
    // Read once, so the photo taken and the one shown again after an error belong to the same
    // number even if the box changes.
    const QString id = core::Trim(ComboReg_Id.Text());
    OnError(
        [&] {
            if (id.isEmpty())
                return Refuse(QStringLiteral("Invalid Entry!"), CmdReg_Search);
            if (!Ask(QStringLiteral("Confirm To Recapture Image?")))
                return ShowPhoto(V_Image, V_Video, id, QString());
            StartPhotoPreview();
            if (!Ask(QStringLiteral("Confirm To Capture Image?")))
                return StopPhotoCapture(id);
            TakeVisitorPhoto(id);
        },
        [&](const core::RuntimeError &e) {
            forms::ShowError(e);
            // A second failure here is passed over, as the first error has already been shown.
            PassOver([&] { ShowPhoto(V_Image, V_Video, id, QString()); });
        });
}

QString RegistrationTab::GrabCheckInPhoto(const QString &idNumber)
{
    QString grabbed;
    // After an error the visitor is checked in without a photo, as the box says.
    Trapped([&] {
        QString folder;
        ReadImagesFolder(folder);
        // A preview that did not start has said why already.
        if (V_Video.DeviceIndex() >= 0)
            grabbed = GrabPhotoFrame(V_Video, folder, idNumber, core::Now());
    });
    // Stands outside the trap so the preview is hidden after a failed grab too; grabbed is then
    // still empty.
    V_Video.SetVisible(false);
    CmdRecapture.SetEnabled(false);
    return grabbed;
}

void RegistrationTab::PublishCheckInPhoto(const QString &grabbed, const QString &idNumber)
{
    OnError(
        [&] {
            QString folder;
            ReadImagesFolder(folder);
            V_Image.SetPicture(imaging::LoadPicture(PublishGrabbedPhoto(grabbed, folder, idNumber)));
            V_Image.SetVisible(true);
        },
        [&](const core::RuntimeError &e) {
            DiscardGrabbedPhoto(grabbed);
            forms::ShowError(e);
        });
}

} // namespace desk::registration
