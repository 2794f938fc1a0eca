#pragma once

#include "desk/common/pending_photo.h"

#include <QDateTime>
#include <QString>

namespace capture {
class CaptureBox;
}
namespace forms {
class PictureBox;
}

// A photo from the capture control, for the visitor at the registration desk
// and the driver at the gate: a live picture while the person stands there,
// then one frame, captioned with the moment it was taken, saved as the photo
// file of the identity number. The frame is first written beside the photo
// under a name no photo can have ("<number>..grab.jpg"); a save that stores
// a row with the photo puts it in place as a PendingPhoto
// (common/pending_photo.h).
namespace desk {

// Shows the live picture of capture device 0 in place of the photo. Raises
// the control's error when the device cannot be connected; what the control
// reports later (a lost device) shows in the common error box.
void StartPhotoPreview(forms::PictureBox &image, capture::CaptureBox &video);

// "Date : 05 Mar 2007 Time : 02:30 PM".
QString PhotoCaption(const QDateTime &at);

// Writes the current frame, with its caption at left 5, top 5, beside the
// photo of idNumber in folder; returns the file written. Raises the
// control's error, or BadFileName for a number that cannot name a photo
// (before anything is written).
QString GrabPhotoFrame(capture::CaptureBox &video, const QString &folder, const QString &idNumber, const QDateTime &at);

} // namespace desk
