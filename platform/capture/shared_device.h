#pragma once

#include "platform/capture/device_catalog.h"

#include <QImage>

#include <memory>
#include <vector>

namespace capture {

// What a control is told by the device it shows, on the window thread.
class DeviceListener {
public:
    virtual void DeviceFrame(const QImage &frame) = 0;
    virtual void DeviceSizeChanged() = 0;
    // The device went away; the listener's hold on it is worth nothing now.
    virtual void DeviceLost(const QString &why) = 0;

protected:
    ~DeviceListener() = default;
};

// A device opened once for every control connected to it: the first
// control's Join starts it, the last one's release stops it. Frames, size
// changes and the loss go to every control joined. Only the window thread
// uses it.
class SharedDevice : public std::enable_shared_from_this<SharedDevice> {
public:
    // The device of entry, started when no control holds it yet, with
    // listener joined and given the last frame. Raises ConnectFailed.
    static std::shared_ptr<SharedDevice> Join(const DeviceEntry &entry, DeviceListener &listener);
    ~SharedDevice();
    SharedDevice(const SharedDevice &) = delete;
    SharedDevice &operator=(const SharedDevice &) = delete;

    void Leave(DeviceListener &listener);

    Device &device() { return *device_; }
    const QImage &LastFrame() const { return lastFrame_; }
    // The frame size for every control that shows the device; each is told.
    bool SetFrameSize(const QSize &size, QString &why);

private:
    SharedDevice(QString key, std::shared_ptr<Device> device);
    void Frame(const QImage &frame);
    void Lost(const QString &why);

    QString key_;
    std::shared_ptr<Device> device_;
    std::vector<DeviceListener *> listeners_;
    QImage lastFrame_;
};

} // namespace capture
