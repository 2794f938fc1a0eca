#include "platform/imaging/image_file.h"

#include "platform/core/runtime_error.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace imaging {

QImage LoadPicture(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw core::RuntimeError(errors::FileNotFound, "File not found: " + path);
    QImageReader reader(path);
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
