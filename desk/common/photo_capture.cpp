#include "desk/common/photo_capture.h"

#include "platform/capture/capture_box.h"
#include "platform/core/datetime_format.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/picture_box.h"

namespace desk {

namespace {

constexpr int CaptionPosition = 5;

} // namespace

void StartPhotoPreview(forms::PictureBox &image, capture::CaptureBox &video)
{
    image.SetVisible(false);
    video.SetVisible(true);
    // A camera that fails while the person stands there (unplugged, say)
    // must be told to the guard, who otherwise sees only a still picture.
    if (!video.CaptureMessage)
        video.CaptureMessage = [](long number, const QString &text) { forms::ShowError(number, text); };
    video.Connect(0);
    video.SetPreview(true);
}

QString PhotoCaption(const QDateTime &at)
{
    return QStringLiteral("Date : ") + core::FormatDayMonthYear(at.date()) + QStringLiteral(" Time : ") +
           core::FormatHourMinuteAmPm(at.time());
}

QString GrabPhotoFrame(capture::CaptureBox &video, const QString &folder, const QString &idNumber, const QDateTime &at)
{
    const QString path = GrabbedPhotoPath(folder, idNumber);
    video.SetCaptionLeft(CaptionPosition);
    video.SetCaptionTop(CaptionPosition);
    video.SetCaption(PhotoCaption(at));
    video.SetFrameFileName(path);
    video.CaptureFrame();
    return path;
}

} // namespace desk
