#include "platform/imaging/image_file.h"

#include "platform/core/outside_file.h"
#include "platform/core/runtime_error.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <unistd.h>

namespace imaging {

namespace {

// Far above any photo a camera or a card gives.
constexpr std::size_t LargestPicture = std::size_t{64} << 20;

} // namespace

QImage LoadPicture(const QString &path)
{
    // A photo file may be anything a user put in the images folder: a pipe
    // or a device must not hold the desk, nor an endless file fill memory.
    core::OutsideFile opened;
    const int fd = core::OpenOutsideFile(QFile::encodeName(path).constData(), LargestPicture, opened);
    if (fd < 0) {
        // The number as the desk's handlers know it; the text says what is
        // there, as every reader of outside files does.
        const long number = opened.kind == core::OutsideFileKind::TooLarge ||
                                    opened.kind == core::OutsideFileKind::Unreadable
                                ? errors::InvalidPicture
                                : errors::FileNotFound;
        if (opened.kind == core::OutsideFileKind::Missing && opened.error == ENOENT)
            throw core::RuntimeError(number, "File not found: " + path);
        throw core::RuntimeError(number, path + u' ' +
                                             QString::fromStdString(core::OutsideFileProblem(opened, LargestPicture)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw core::RuntimeError(errors::InvalidPicture, "Invalid picture: " + path);
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw core::RuntimeError(errors::InvalidPicture, "Invalid picture: " + path);
    return image;
}

void SaveJpeg(const QImage &image, const QString &path, int quality)
{
    if (image.isNull())
        throw core::RuntimeError(errors::CannotSave, "No picture to save to " + path);
    QImageWriter writer(path, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw core::RuntimeError(errors::CannotSave, "Cannot save " + path + ": " + writer.errorString());
}

} // namespace imaging
