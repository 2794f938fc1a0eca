/*
 * Turns a picture into a file in two steps: Encode builds all the bytes in memory, in the format
 * the name's ending asks for, and WriteFrameFile then hands them to core::WriteFile in one piece.
 * A picture that cannot be encoded therefore never touches the disk. Failures found in either step
 * go through Fail, which raises one error number with the path and the reason.
 */
#include "platform/capture/frame_file.h"

#include "platform/capture/errors.h"
#include "platform/core/files.h"
#include "platform/core/runtime_error.h"

#include <QBuffer>
#include <QImageWriter>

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
        // EncodeJpeg gives no reason, only an empty result, for a null picture, a factor outside 1
        // to 100 or a library error.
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
    // A photo is personal data: owner-only, whatever the umask.
    if (const core::FileResult written = core::WriteFile(path, bytes, 0600); !written)
        Fail(path, written.Message());
}

} // namespace capture
