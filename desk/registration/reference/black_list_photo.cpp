// The Black-Listed tab's photo: the default picture, the entry's photo, the
// live picture and the frame taken from it. A frame is written beside the
// photo first and becomes the photo only once its entry is stored.

#include "desk/registration/reference/black_listed_tab.h"

#include "desk/base/pass_over.h"
#include "desk/common/handler_trap.h"
#include "desk/common/photo_capture.h"
#include "desk/registration/tab_support.h"

#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/imaging/picture_cache.h"

namespace desk::registration {

void BlackListedTab::LoadDefaultPicture() { v_image1.SetPicture(imaging::LoadCachedPicture(DefaultPhotoPath())); }

void BlackListedTab::ShowEntryPhoto(const QString &idNumber, const QString &alternative)
{
    ShowPhoto(v_image1, v_video1, idNumber, alternative);
}

void BlackListedTab::StopCamera()
{
    v_image1.SetVisible(true);
    v_video1.SetVisible(false);
    CmdBlack_capture.SetEnabled(false);
    if (v_video1.DeviceIndex() >= 0) {
        PassOver([this] { v_video1.SetPreview(false); });
        PassOver([this] { v_video1.Disconnect(); });
    }
}

// Without a camera the entry is saved without a photo.
bool BlackListedTab::StartPreview()
{
    if (!PassOver(false, [this] {
            v_video1.Connect(0);
            return true;
        }))
        return false;
    v_image1.SetVisible(false);
    v_video1.SetVisible(true);
    v_video1.SetPreview(true);
    return true;
}

QString BlackListedTab::GrabPhoto(const QString &idNumber)
{
    QString folder;
    if (!ReadImagesFolder(folder))
        throw core::RuntimeError(core::errors::PathFileAccess, NoImagesFolderMessage);
    return GrabPhotoFrame(v_video1, folder, idNumber, core::Now());
}

void BlackListedTab::PublishPhoto(const QString &grabbed, const QString &idNumber)
{
    QString folder;
    try {
        if (!ReadImagesFolder(folder))
            throw core::RuntimeError(core::errors::PathFileAccess, NoImagesFolderMessage);
        v_image1.SetPicture(imaging::LoadCachedPicture(PublishGrabbedPhoto(grabbed, folder, idNumber)));
    } catch (const core::RuntimeError &) {
        DiscardGrabbedPhoto(grabbed);
        StopCamera();
        throw;
    }
    StopCamera();
}

void BlackListedTab::CheckBlackListCameraFormat()
{
    // The live picture pauses while the dialog is up; the control stays
    // shown, since hiding it lets the camera go.
    v_video1.SetPreview(false);
    for (;;) {
        try {
            if (!v_video1.ShowVideoFormatDialog() || v_video1.FrameSize() == QSize(320, 240))
                break;
            Warn(QStringLiteral("Error Message : Width : 320 And Height : 240 "), QStringLiteral("QLP Error Message"));
        } catch (const core::RuntimeError &) {
            Warn(QStringLiteral("Error Message : Format Setting Error - Consult Pelmo"));
            break;
        }
    }
    v_video1.SetVisible(true);
    v_video1.SetPreview(true);
}

void BlackListedTab::ShowBlackVideoSource()
{
    Trapped([&] { v_video1.ShowVideoSourceDialog(); });
}

void BlackListedTab::CmdBlack_capture_Click()
{
    OnError(
        [&] {
            const QString id = core::Trim(ComboBlack_Id.Text());
            if (id.isEmpty()) {
                return Refuse(QStringLiteral("Invalid Entry!"), CmdBlack_Search);
            }
            if (!Ask(QStringLiteral("Confirm To Recapture?")))
                return ShowEntryPhoto(id, QString());
            v_image1.SetVisible(false);
            v_video1.SetVisible(true);
            v_video1.Connect(0);
            v_video1.SetPreview(true);
            if (!Ask(QStringLiteral("Confirm To Capture?"))) {
                StopCamera();
                return ShowEntryPhoto(id, QString());
            }
            // A recapture changes the photo only: no table is written.
            PublishPhoto(GrabPhoto(id), id);
        },
        [&](const core::RuntimeError &e) {
            StopCamera();
            forms::ShowError(e);
        });
}

} // namespace desk::registration
