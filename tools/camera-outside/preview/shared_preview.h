#pragma once

// The one preview that the preview stand-in (RvcamCa) runs and the graph
// stand-in (RvcamGr) grabs from: frames of the camera's format, shown in
// the view the caller names, with the current frame kept for grabs. Each
// preview opens its camera's frame stream when it is built and closes it
// when it ends; a host names how streams are opened, by default a moving
// test picture.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace camera_outside {

// A camera's frames for one preview.
class FrameStream {
public:
    virtual ~FrameStream() = default;
    // The latest frame as packed bottom-up rows of blue, green, red of the
    // size the stream was opened at; false when none can be had.
    virtual bool latest(std::vector<uint8_t> &pixels) = 0;
};

// The stream of the camera of that description at width x height; null
// when there is no such camera or it cannot give that size.
using StreamOpener =
    std::function<std::unique_ptr<FrameStream>(const std::string &description, int width, int height, uint32_t fourCc)>;

class SharedPreview {
public:
    SharedPreview();
    ~SharedPreview();
    SharedPreview(const SharedPreview &) = delete;
    SharedPreview &operator=(const SharedPreview &) = delete;

    void setView(QWidget *window, const QRect &area);
    bool build(const std::string &description, int width, int height, uint32_t fourCc);
    bool start();
    void pause(bool paused);
    // The current frame into pixels of size bytes: its width and height.
    bool grab(uint8_t *pixels, uint32_t size, int *width, int *height);

    // An empty opener goes back to the test picture.
    static void setStreamOpener(StreamOpener opener);
    // Null when the handle is not a live preview.
    static SharedPreview *fromHandle(void *handle);

private:
    bool nextFrame();
    void show();

    int width_ = 0;
    int height_ = 0;
    bool running_ = false;
    bool paused_ = false;
    std::vector<uint8_t> frame_;
    std::unique_ptr<FrameStream> stream_;
    QPointer<QWidget> view_;
    QTimer timer_;
};

} // namespace camera_outside

#pragma GCC visibility pop
