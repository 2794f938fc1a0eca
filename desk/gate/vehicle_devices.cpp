/*
 * Takes the driver's photo and reads the holder from a card. StartLiveView connects the camera and
 * GrabDriverPhoto captures a captioned frame under a provisional name. After that,
 * PublishDriverPhoto moves the file over the earlier photo, or DiscardDriverPhoto deletes it. The
 * card reader comes from a replaceable factory shared by the whole process.
 */
#include "vehicle_devices.h"

#include "common/photo_files.h"

#include "capture/capture_box.h"
#include "core/datetime_format.h"
#include "core/runtime_error.h"
#include "core/text.h"
#include "forms/picture_box.h"
#include "lectora/my_lectora.h"

#include <QFile>

#include <cstdio>

namespace desk::gate {

namespace {

constexpr int CaptionPosition = 5;

// The photo's name with "..grab" before the extension: no identity number
// may hold "..", so this is never another driver's photo.
QString GrabbedPath(const QString &folder, const QString &idNumber)
{
    QString path = PhotoFilePath(folder, idNumber);
    // Counts on a dot and a three-letter extension: a name like x.jpg would become x..grab.jpg.
    // The folder stays the same, so the later rename does not have to cross file systems.
    path.insert(path.size() - 4, QStringLiteral("..grab"));
    return path;
}

VehicleReaderFactory &Factory()
{
    static VehicleReaderFactory factory;
    return factory;
}

// A card text comes at its field's full width, filled with zero characters.
QString CardText(const QString &field) { return core::Trim(QString(field).remove(QChar(0))); }

} // namespace

void StartLiveView(forms::PictureBox &image, capture::CaptureBox &video)
{
    image.SetVisible(false);
    video.SetVisible(true);
    video.Connect(0);
    video.SetPreview(true);
}

QString DriverPhotoCaption(const QDateTime &at)
{
    return QStringLiteral("Date : ") + core::FormatDayMonthYear(at.date()) + QStringLiteral(" Time : ") +
           core::FormatHourMinuteAmPm(at.time());
}

QString GrabDriverPhoto(capture::CaptureBox &video, const QString &folder, const QString &idNumber, const QDateTime &at)
{
    const QString path = GrabbedPath(folder, idNumber);
    video.SetCaptionLeft(CaptionPosition);
    video.SetCaptionTop(CaptionPosition);
    video.SetCaption(DriverPhotoCaption(at));
    video.SetFrameFileName(path);
    // The caption, its position and the file name have to be set before this call, which takes the
    // frame.
    video.CaptureFrame();
    return path;
}

QString PublishDriverPhoto(const QString &grabbed, const QString &folder, const QString &idNumber)
{
    const QString photo = PhotoFilePath(folder, idNumber);
    // rename() replaces the earlier photo in one step.
    if (std::rename(QFile::encodeName(grabbed).constData(), QFile::encodeName(photo).constData()) != 0)
        throw core::RuntimeError(core::errors::PathFileAccess, QStringLiteral("Path/File access error"));
    return photo;
}

void DiscardDriverPhoto(const QString &grabbed)
{
    // An empty path means there is nothing to delete. The result of remove is ignored, so a file
    // already gone is no error.
    if (!grabbed.isEmpty())
        QFile::remove(grabbed);
}

std::unique_ptr<lectora::MyLectora> MakeVehicleCardReader()
{
    // An empty factory selects the Quendel reader, so setting an empty one brings it back.
    return Factory() ? Factory()() : lectora::makeQuendelReader();
}

void SetVehicleCardReaderFactory(VehicleReaderFactory factory) { Factory() = std::move(factory); }

CardHolder ReadCardHolder(lectora::MyLectora &reader)
{
    QString t[26];
    QDate birth, issue, gcExpiry;
    lectora::Collection properties;
    reader.getJPNData(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], birth, issue, t[9], t[10], t[11], t[12],
                      t[13], t[14], t[15], t[16], t[17], gcExpiry, t[18], t[19], t[20], t[21], t[22], t[23], t[24],
                      t[25], properties);
    // The one call above fills the whole set of outputs; two texts are kept and the dates are
    // dropped.
    return {CardText(t[3]), CardText(t[5])};
}

} // namespace desk::gate
