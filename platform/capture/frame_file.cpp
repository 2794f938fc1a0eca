#include "capture/frame_file.h"

#include "capture/errors.h"
#include "core/runtime_error.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <unistd.h>

namespace capture {

namespace {

[[noreturn]] void Fail(const QString &path, const QString &why)
{
    throw core::RuntimeError(errors::FileNotWritten, "Cannot write the frame file " + path + ": " + why);
}

QByteArray Encode(const QImage &frame, const QString &path, const JpegSettings &settings)
{
    if (path.endsWith(".jpg", Qt::CaseInsensitive) || path.endsWith(".jpeg", Qt::CaseInsensitive)) {
        QByteArray bytes = EncodeJpeg(frame, settings);
        if (bytes.isEmpty())
            Fail(path, "the picture cannot be compressed");
        return bytes;
    }
    if (!path.endsWith(".bmp", Qt::CaseInsensitive))
        Fail(path, "pictures of this kind cannot be written");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(frame))
        Fail(path, writer.errorString());
    return bytes;
}

} // namespace

void WriteFrameFile(const QImage &frame, const QString &path, const JpegSettings &settings)
{
    if (path.isEmpty())
        Fail(path, "no file name");
    const QByteArray bytes = Encode(frame, path, settings);
    // QSaveFile writes beside the target and renames on commit; it drops its
    // temporary file when it is destroyed uncommitted, on every way out.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        Fail(path, file.errorString());
    // Synced here, not left to commit, because commit does not report a
    // failed sync.
    if (::fsync(file.handle()) != 0)
        Fail(path, qt_error_string(errno));
    if (!file.commit())
        Fail(path, file.errorString());
}

} // namespace capture
