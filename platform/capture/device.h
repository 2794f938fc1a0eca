#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace capture {

// Receives each new frame of a running device, on the window thread.
using FrameSink = std::function<void(const QImage &frame)>;

// One capture device as the control drives it: started while the control is
// connected to it, stopped (and destroyed) on disconnect. Devices report
// failures by result and reason; the control turns them into run-time errors.
//
// A device is owned by the one control connected to it; it is neither copied
// nor moved.
class Device {
public:
    Device() = default;
    virtual ~Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Starts the device; from then on it passes its frames to sink until it
    // is destroyed. Returns false, with why set, when it cannot start.
    virtual bool Start(FrameSink sink, QString &why) = 0;

    // The device's current frame. Returns a null image, with why set, when
    // none can be had.
    virtual QImage Grab(QString &why) = 0;
};

} // namespace capture
