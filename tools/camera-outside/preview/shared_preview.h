#pragma once

// The one preview that the preview stand-in (RvcamCa) runs and the graph
// stand-in (RvcamGr) grabs from: the frames of the camera that the
// preview's description names (camera_stream.h), shown in the view the
// caller names, with the current frame kept for grabs. Each preview opens
// its camera's stream when it is built and closes it when it ends.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace camera_outside {

class CameraStream;

class SharedPreview {
public:
    SharedPreview();
    ~SharedPreview();
    SharedPreview(const SharedPreview &) = delete;
    SharedPreview &operator=(const SharedPreview &) = delete;

    void SetView(QWidget *window, const QRect &area);
    bool Build(const std::string &description, int width, int height, uint32_t fourCc);
    bool Start();
    void Pause(bool paused);
    // The current frame into pixels of size bytes: its width and height.
    bool Grab(uint8_t *pixels, uint32_t size, int *width, int *height);

    // Null when the handle is not a live preview.
    static SharedPreview *FromHandle(void *handle);

private:
    bool NextFrame();
    void Show();

    int width_ = 0;
    int height_ = 0;
    bool running_ = false;
    bool paused_ = false;
    std::vector<uint8_t> frame_;
    std::unique_ptr<CameraStream> stream_;
    QPointer<QWidget> view_;
    QTimer timer_;
};

} // namespace camera_outside

#pragma GCC visibility pop
