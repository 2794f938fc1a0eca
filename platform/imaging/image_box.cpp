/*
 * Keeps a decoded picture with the path it came from and repaints on a change of either; reading
 * and writing files is left to LoadPicture and SaveJpeg.
 */
#include "imaging/image_box.h"

#include "core/runtime_error.h"
#include "imaging/image_file.h"

#include <QPainter>

namespace imaging {

ImageBox::ImageBox(QWidget *parent) : QWidget(parent) {}

void ImageBox::Load(const QString &path, int bitsPerPixel, int page, int pageCount)
{
    if (page != 0 || pageCount != 1 || (bitsPerPixel != 0 && bitsPerPixel != 24 && bitsPerPixel != 32))
        throw core::RuntimeError(core::errors::InvalidProcedureCall, "Invalid procedure call or argument");
    // Decoded and converted in a local first: LoadPicture may throw, and the members must not
    // change until it has succeeded.
    QImage loaded = LoadPicture(path);
    if (bitsPerPixel == 24)
        loaded = loaded.convertToFormat(QImage::Format_RGB888);
    else if (bitsPerPixel == 32)
        loaded = loaded.convertToFormat(QImage::Format_ARGB32);
    image_ = std::move(loaded);
    fileName_ = path;
    update();
}

void ImageBox::SetImage(const QImage &image)
{
    image_ = image;
    fileName_.clear();
    update();
}

void ImageBox::Save(const QString &path, int quality) const
{
    SaveJpeg(image_, path, quality);
}

void ImageBox::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    // A 16x8 picture in a 100x100 widget scales to 100x50 and is centred at (0, 25).
    QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

} // namespace imaging
