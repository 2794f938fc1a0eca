/*
 * Keeps the last frame and paints it centred on demand, and reports to a callback when the program
 * hides the widget.
 */
#include "platform/capture/video_view.h"

#include <QHideEvent>
#include <QPainter>

namespace capture {

VideoView::VideoView(QWidget *parent) : QWidget(parent) {}

void VideoView::SetFrame(const QImage &frame)
{
    frame_ = frame;
    update();
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    // For example, a 640x480 frame in an 800x800 view becomes 800x600, placed at (0, 100) between
    // black bars.
    const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}

void VideoView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && Hidden)
        Hidden();
}

} // namespace capture
