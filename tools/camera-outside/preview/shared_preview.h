#pragma once

// The one preview that the preview stand-in (RvcamCa) runs and the graph
// stand-in (RvcamGr) grabs from: frames of the camera's format, shown in
// the view the caller names, with the current frame kept for grabs. Frames
// come from a source a host may set; by default a moving test picture.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace camera_outside {

// Fills a frame of width x height as packed bottom-up rows of blue, green,
// red; false when no frame can be had.
using FrameSource = std::function<bool(int width, int height, std::vector<uint8_t> &pixels)>;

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

    static void setFrameSource(FrameSource source);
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
    QPointer<QWidget> view_;
    QTimer timer_;
};

} // namespace camera_outside

#pragma GCC visibility pop
