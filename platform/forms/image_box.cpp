/*
 * Shows a picture in a plain widget that asks its box for the image and the stretch setting at
 * each paint, so a change of either needs only an update() to show. A left button released inside
 * the widget fires Click. Load checks its arguments and reads the file before it touches the box's
 * state, so an error thrown there leaves the picture and its name as they were.
 */
#include "platform/forms/image_box.h"

#include "platform/core/runtime_error.h"
#include "platform/imaging/image_file.h"

#include <QMouseEvent>
#include <QPainter>

namespace forms {
namespace {

// Draws the box's picture; the box decides what that is and how it fits.
class PictureView : public QWidget {
public:
    PictureView(QWidget *parent, const ImageBox &box, std::function<void()> clicked)
        : QWidget(parent), box_(box), clicked_(std::move(clicked))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage &image = box_.Image();
        if (image.isNull())
            return;
        // A 40 x 20 image in a 100 x 100 widget is fitted to 100 x 50 and drawn from y = 25; small
        // pictures are scaled up too.
        const QSize fitted = box_.Stretch() ? size() : image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            clicked_();
        QWidget::mouseReleaseEvent(event);
    }

private:
    const ImageBox &box_;
    std::function<void()> clicked_;
};

} // namespace

// The view is created before the box's own members exist, so its constructor may only store the
// reference and the callback, not use them.
ImageBox::ImageBox(ControlParent parent, const QString &name)
    : Control(parent, name, new PictureView(parent.widget, *this, [this] { Fire(Click); }), Focus::Never)
{
}

void ImageBox::Load(const QString &path, int bitsPerPixel, int page, int pageCount)
{
    if (page != 0 || pageCount != 1 || (bitsPerPixel != 0 && bitsPerPixel != 24 && bitsPerPixel != 32))
        throw core::RuntimeError(core::errors::InvalidProcedureCall, "Invalid procedure call or argument");
    QImage loaded = imaging::LoadPicture(path);
    if (bitsPerPixel == 24)
        loaded = loaded.convertToFormat(QImage::Format_RGB888);
    else if (bitsPerPixel == 32)
        loaded = loaded.convertToFormat(QImage::Format_ARGB32);
    image_ = std::move(loaded);
    fileName_ = path;
    widget()->update();
}

void ImageBox::SetImage(const QImage &image)
{
    image_ = image;
    fileName_.clear();
    widget()->update();
}

void ImageBox::SaveJpeg(const QString &path, int quality) const { imaging::SaveJpeg(image_, path, quality); }

void ImageBox::SetStretch(bool stretch)
{
    stretch_ = stretch;
    widget()->update();
}

} // namespace forms
