/*
 * Runs a camera preview: a timer pulls frames from the camera stream and paints them as the
 * background of a child widget, while grabs copy frames out to a caller. Build must succeed before
 * Start, and Start before Grab. Both the timer and Grab go through NextFrame, which replaces the
 * one kept frame. Handles are plain addresses, checked against a process-wide set of live objects.
 */
#include "tools/camera-outside/preview/shared_preview.h"

#include "tools/camera-outside/preview/camera_stream.h"

#include <QPainter>

#include <cstring>
#include <mutex>
#include <set>

namespace camera_outside {
namespace {

std::mutex lock;
// Guarded by the lock above, which protects this set only and not the fields of the previews in
// it.
std::set<SharedPreview *> live;

} // namespace

SharedPreview::SharedPreview()
{
    std::lock_guard guard(lock);
    live.insert(this);
    // 66 ms between frames is about 15 frames a second.
    timer_.setInterval(66);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (!paused_ && NextFrame())
            Show();
    });
}

SharedPreview::~SharedPreview()
{
    std::lock_guard guard(lock);
    live.erase(this);
    // If the parent window went first, it deleted the view and the QPointer is already null, so
    // nothing is deleted twice.
    delete view_.data();
}

void SharedPreview::SetView(QWidget *window, const QRect &area)
{
    delete view_.data();
    if (!window)
        return;
    view_ = new QWidget(window);
    view_->setObjectName("PreviewView");
    view_->setGeometry(area);
    view_->setAutoFillBackground(true);
    view_->show();
}

bool SharedPreview::Build(const std::string &description, int width, int height, uint32_t)
{
    // The cap bounds a frame to 4096 * 4096 * 3 = 50331648 bytes, which keeps the int arithmetic
    // on sizes from overflowing.
    if (description.empty() || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    stream_ = CameraStream::Open(description, width, height);
    if (!stream_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

bool SharedPreview::Start()
{
    if (width_ == 0 || !NextFrame())
        return false;
    running_ = true;
    Show();
    timer_.start();
    return true;
}

void SharedPreview::Pause(bool paused) { paused_ = paused; }

bool SharedPreview::NextFrame()
{
    std::vector<uint8_t> pixels;
    // Show and Grab rely on this exact size when they index and copy. On failure the previous
    // frame stays.
    if (!stream_ || !stream_->Latest(pixels) || pixels.size() != static_cast<size_t>(width_) * height_ * 3)
        return false;
    frame_ = std::move(pixels);
    return true;
}

void SharedPreview::Show()
{
    if (!view_ || frame_.empty())
        return;
    // Bottom-up blue-green-red rows into a top-down picture.
    QImage picture(width_, height_, QImage::Format_RGB888);
    for (int y = 0; y < height_; ++y) {
        // For a 2x2 frame, y = 0 starts at byte (2 - 1 - 0) * 2 * 3 = 6, the last stored row.
        const uint8_t *row = &frame_[static_cast<size_t>(height_ - 1 - y) * width_ * 3];
        uchar *out = picture.scanLine(y);
        for (int x = 0; x < width_; ++x) {
            out[x * 3] = row[x * 3 + 2];
            out[x * 3 + 1] = row[x * 3 + 1];
            out[x * 3 + 2] = row[x * 3];
        }
    }
    QPalette palette = view_->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(picture.scaled(view_->size()))));
    view_->setPalette(palette);
}

bool SharedPreview::Grab(uint8_t *pixels, uint32_t size, int *width, int *height)
{
    // A grab takes a fresh frame: with no event loop running (a UI-less
    // capture) the timer delivers none.
    if (!running_ || !pixels || !NextFrame() || size < frame_.size())
        return false;
    std::memcpy(pixels, frame_.data(), frame_.size());
    if (width)
        *width = width_;
    if (height)
        *height = height_;
    return true;
}

// The address is only compared, not dereferenced, so a stale or foreign handle gives null.
SharedPreview *SharedPreview::FromHandle(void *handle)
{
    std::lock_guard guard(lock);
    auto *preview = static_cast<SharedPreview *>(handle);
    return live.count(preview) ? preview : nullptr;
}

} // namespace camera_outside
