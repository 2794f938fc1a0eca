#include "platform/capture/system_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>

namespace capture {

namespace {

// A camera takes a moment to start and to send its first frame.
constexpr int StartTimeoutMs = 5000;
constexpr int FirstFrameTimeoutMs = 5000;
constexpr int PollIntervalMs = 20;

// Runs the window thread's events until done() holds or the time is up. User
// input waits meanwhile, so that no handler of the desk runs inside a call
// of the control.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(PollIntervalMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

class SystemCamera : public Device {
public:
    explicit SystemCamera(const QCameraDevice &device) : device_(device), camera_(device)
    {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
    }

    ~SystemCamera() override { camera_.stop(); }

    bool Start(DeviceEvents events, QString &why) override
    {
        // The sink as context: a backend that emits from its streaming thread
        // gets a queued call, so frames reach the control on the window thread.
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_,
                         [this, frame = events.frame](const QVideoFrame &f) {
                             frame_ = f;
                             if (frame)
                                 frame(f.toImage());
                         });
        camera_.start();
        WaitUntil([this] { return camera_.isActive() || camera_.error() != QCamera::NoError; }, StartTimeoutMs);
        if (camera_.isActive() && camera_.error() == QCamera::NoError) {
            // A camera that fails or leaves the system once running is lost.
            QObject::connect(&camera_, &QCamera::errorOccurred, &sink_, [this, lost = events.lost] {
                if (!lost_ && lost)
                    lost_ = true, lost(camera_.errorString());
            });
            QObject::connect(&devices_, &QMediaDevices::videoInputsChanged, &sink_, [this, lost = events.lost] {
                if (!lost_ && lost && !QMediaDevices::videoInputs().contains(device_))
                    lost_ = true, lost("the camera is gone");
            });
            return true;
        }
        why = camera_.error() != QCamera::NoError ? camera_.errorString() : "the camera did not start in time";
        camera_.stop();
        return false;
    }

    QImage Grab(QString &why) override
    {
        if (camera_.error() != QCamera::NoError) {
            why = camera_.errorString();
            return {};
        }
        // Just after the start the first frame may still be on its way.
        WaitUntil([this] { return frame_.isValid(); }, FirstFrameTimeoutMs);
        QImage image = frame_.isValid() ? frame_.toImage() : QImage();
        if (image.isNull())
            why = "the camera sent no frame";
        return image;
    }

    Capabilities capabilities() const override { return {.formatDialog = FrameSizes().size() > 1}; }

    std::vector<QSize> FrameSizes() const override
    {
        std::vector<QSize> sizes;
        for (const QCameraFormat &format : device_.videoFormats())
            if (std::find(sizes.begin(), sizes.end(), format.resolution()) == sizes.end())
                sizes.push_back(format.resolution());
        return sizes;
    }

    QSize FrameSize() const override
    {
        const QSize chosen = camera_.cameraFormat().resolution();
        return chosen.isValid() ? chosen : frame_.size();
    }

    bool SetFrameSize(const QSize &size, QString &why) override
    {
        for (const QCameraFormat &format : device_.videoFormats()) {
            if (format.resolution() == size) {
                camera_.setCameraFormat(format);
                return true;
            }
        }
        why = QString("the camera has no frame size %1x%2").arg(size.width()).arg(size.height());
        return false;
    }

private:
    QCameraDevice device_;
    QMediaDevices devices_;
    bool lost_ = false;
    // The session goes first, while the camera and the sink it joins still exist.
    QCamera camera_;
    QVideoSink sink_;
    QMediaCaptureSession session_;
    QVideoFrame frame_;
};

} // namespace

std::unique_ptr<Device> MakeSystemCamera(const QCameraDevice &camera) { return std::make_unique<SystemCamera>(camera); }

std::vector<DeviceEntry> SystemCameraEntries()
{
    std::vector<DeviceEntry> entries;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        entries.push_back({"system:" + QString::fromUtf8(device.id()), device.description(),
                           QString::fromUtf8(device.id()), [device] { return MakeSystemCamera(device); }});
    return entries;
}

} // namespace capture
