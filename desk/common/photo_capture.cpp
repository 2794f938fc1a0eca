#include "photo_capture.h"

#include "common/photo_files.h"

#include "capture/capture_box.h"
#include "core/datetime_format.h"
#include "core/runtime_error.h"
#include "forms/msgbox.h"
#include "forms/picture_box.h"

#include <QFile>

#include <cstdio>

namespace desk {

namespace {

constexpr int CaptionPosition = 5;

// The photo's name with "..grab" before the extension: an identity number
// with ".." names no photo, so this name is never another person's photo.
QString GrabbedPath(const QString &folder, const QString &idNumber)
{
    QString path = PhotoFilePath(folder, idNumber);
    path.insert(path.size() - 4, QStringLiteral("..grab"));
    return path;
}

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
    const QString path = GrabbedPath(folder, idNumber);
    video.SetCaptionLeft(CaptionPosition);
    video.SetCaptionTop(CaptionPosition);
    video.SetCaption(PhotoCaption(at));
    video.SetFrameFileName(path);
    video.CaptureFrame();
    return path;
}

QString PublishGrabbedPhoto(const QString &grabbed, const QString &folder, const QString &idNumber)
{
    const QString photo = PhotoFilePath(folder, idNumber);
    // rename() replaces the earlier photo in one step: a reader sees the old
    // picture or the new one, never none.
    if (std::rename(QFile::encodeName(grabbed).constData(), QFile::encodeName(photo).constData()) != 0)
        throw core::RuntimeError(core::errors::PathFileAccess, QStringLiteral("Path/File access error"));
    return photo;
}

void DiscardGrabbedPhoto(const QString &grabbed)
{
    if (!grabbed.isEmpty())
        QFile::remove(grabbed);
}

} // namespace desk
