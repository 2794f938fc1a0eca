#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace capture {
class CaptureBox;
}
namespace forms {
class PictureBox;
}
namespace lectora {
class MyLectora;
}

// The devices of the vehicle window: the driver's photo from the capture
// control and the identity card through the reader automation library.
namespace desk::gate {

// --- Photo ---

// Shows the live picture of capture device 0 in place of the photo. Raises
// the control's error when no device connects.
void StartLiveView(forms::PictureBox &image, capture::CaptureBox &video);

// "Date : 05 Jan 2026 Time : 02:35 PM".
QString DriverPhotoCaption(const QDateTime &at);

// Writes the current frame, captioned at left 5, top 5, beside the photo of
// idNumber in folder under a name no photo can have, and returns that file:
// a save that fails after the grab then leaves the images folder as it was.
// Raises the control's error, or BadFileName for a number that cannot name
// a photo (before anything is written).
QString GrabDriverPhoto(capture::CaptureBox &video, const QString &folder, const QString &idNumber,
                        const QDateTime &at);

// Makes the grabbed frame the photo of idNumber in folder, replacing an
// earlier one in one step; returns the photo's path. Raises PathFileAccess.
QString PublishDriverPhoto(const QString &grabbed, const QString &folder, const QString &idNumber);

// Removes a grabbed frame that will not become a photo; "" does nothing.
void DiscardDriverPhoto(const QString &grabbed);

// --- Card ---

// Makes the reader object of one card read; the library's own by default.
using VehicleReaderFactory = std::function<std::unique_ptr<lectora::MyLectora>()>;
std::unique_ptr<lectora::MyLectora> MakeVehicleCardReader();
// Tests give a reader of their own; an empty factory restores the library's.
void SetVehicleCardReaderFactory(VehicleReaderFactory factory);

struct CardHolder {
    QString name;
    QString idNumber;
};

// The holder's name and number from the identity application of the card in
// the reader, without filler or surrounding blanks. Raises the library's
// error.
CardHolder ReadCardHolder(lectora::MyLectora &reader);

} // namespace desk::gate
