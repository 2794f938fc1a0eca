#pragma once

#include "desk/common/window_interfaces.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/window.h"

namespace lectora {
class MyLectora;
}

namespace desk {

// "IC Image": the photo stored on the identity card, fetched from the open
// reader object that the caller hands over before showing the window. The
// photo passes through OwnerPhoto.dat in the program's folder, readable by
// its owner alone and removed when the window closes; a folder that refuses
// the file (read-only) still shows the photo, from the bytes. The copy the card
// reader chain writes at the photo read (ChipPhotoPath) is removed once the
// photo is shown, and again when the window closes. When the photo cannot
// be fetched or shown, the common error box says why and the window closes
// without showing.
class frmShowICPic : public forms::Window, public IcPhotoFace {
    Q_OBJECT
public:
    frmShowICPic();

    // The reader object, borrowed until the window is destroyed; the caller
    // opens and closes the reader.
    void SetObjLectora(lectora::MyLectora &reader) override { reader_ = &reader; }

    // Fetches the photo and shows it; run by the window's load.
    void DisplayImage();

    forms::Frame fraImage{*this, "fraImage"};
    forms::PictureBox picImage{fraImage, "picImage"};
    forms::CommandButton cmdClose{*this, "cmdClose", "Close Image"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    lectora::MyLectora *reader_ = nullptr;
};

// The file the card's photo passes through.
QString OwnerPhotoPath();

// A folder of this user's alone (mode 0700) for the card's photo: "calvane"
// under $XDG_RUNTIME_DIR, or a private temporary folder (removed when the
// program ends) when that is unset or the folder there is not the user's
// own. Made on first use; "" when no such folder can be made.
QString PrivatePhotoFolder();

// Where the card reader chain writes the chip photo at a photo read: the
// client library's KRD45_PHOTO_PATH setting, which the desk points into
// PrivatePhotoFolder(). "" when unset (no file is written).
QString ChipPhotoPath();

} // namespace desk
