/*
 * Puts the graph's frames on screen through Qt. InstallVideoWindow registers a factory; the
 * Surface it makes owns a VideoWidget inside the owner widget and passes on position and
 * visibility. The widget's timer pulls frames into last_, and paintEvent draws from there.
 */
#include "platform/filters/video_window.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cstring>

namespace filters {

namespace {

class Surface : public VideoSurface {
public:
    Surface(QWidget *owner, IGraphFrames *frames) : widget_(new VideoWidget(owner, frames)) {}
    ~Surface() override { delete widget_.data(); }
    void Place(long left, long top, long width, long height) override
    {
        if (widget_)
            widget_->setGeometry(int(left), int(top), int(width), int(height));
    }
    void SetVisible(bool visible) override
    {
        if (widget_)
            widget_->setVisible(visible);
    }

private:
    // The owner may delete its children first.
    QPointer<VideoWidget> widget_;
};

} // namespace

void InstallVideoWindow()
{
    // The owner handle is cast unchecked, so it must be a QWidget pointer.
    SetVideoSurfaceFactory([](OAHWND owner, IGraphFrames *frames) -> std::unique_ptr<VideoSurface> {
        return std::make_unique<Surface>(static_cast<QWidget *>(owner), frames);
    });
}

VideoWidget::VideoWidget(QWidget *owner, IGraphFrames *frames)
    : QWidget(owner), frames_(frames), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("video"));
    // Qt no longer clears the background, so paintEvent must cover the whole rectangle, as both
    // its branches do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible() && Pull())
            update();
    });
    // 1000 / 30 gives a tick every 33 ms.
    timer_->start(1000 / FramesPerSecond);
}

bool VideoWidget::Pull()
{
    VideoFrame frame;
    // The pixel count must match exactly, 19200 for 160 x 120, as the copy below relies on it. On
    // failure last_ keeps the previous picture.
    if (frames_->NextFrame(&frame) != com::S_OK || frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != size_t(frame.width) * size_t(frame.height))
        return false;
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image.scanLine(y), frame.pixels.data() + size_t(y) * size_t(frame.width),
                    size_t(frame.width) * sizeof(uint32_t));
    last_ = std::move(image);
    return true;
}

void VideoWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (last_.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), last_);
}

} // namespace filters
