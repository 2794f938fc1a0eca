#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace capture {

// What a device's driver offers beside its picture.
struct Capabilities {
    bool overlay = false;
    bool sourceDialog = false;
    bool formatDialog = false;
    bool displayDialog = false;
    bool suppliesPalettes = false;
};

// The sound samples of a stream: PCM, 8-bit unsigned or 16-bit signed
// little-endian, interleaved by channel.
struct AudioFormat {
    int channels = 1;
    int bitsPerSample = 8;
    int samplesPerSecond = 11025;

    int BytesPerSample() const { return channels * bitsPerSample / 8; }
};

// What a running device tells its owner, on the window thread.
struct DeviceEvents {
    std::function<void(const QImage &frame)> frame;
    // The device went away; it sends nothing more.
    std::function<void(const QString &why)> lost;
};

// One capture device as the control drives it: started once, however many
// controls show it (capture/shared_device.h), stopped when it is destroyed.
// Devices report failures by result and reason; the control turns them into
// run-time errors.
//
// A device has identity: it is neither copied nor moved.
class Device {
public:
    Device() = default;
    virtual ~Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Starts the device; from then on it sends its frames, at its own rate,
    // until it is destroyed or lost. False, with why set, when it cannot.
    virtual bool Start(DeviceEvents events, QString &why) = 0;

    // The device's current frame, at FrameSize(). A null image, with why set,
    // when none can be had.
    virtual QImage Grab(QString &why) = 0;

    virtual Capabilities capabilities() const = 0;

    // The frame sizes the format dialog offers, and the one in force.
    virtual std::vector<QSize> FrameSizes() const = 0;
    virtual QSize FrameSize() const = 0;
    // False, with why set, for a size the device does not have.
    virtual bool SetFrameSize(const QSize &size, QString &why) = 0;

    // The source dialog's setting: the picture's brightness, 0 to 100.
    virtual int Brightness() const { return 50; }
    virtual void SetBrightness(int) {}

    // Whether the device has a microphone, and its sound: count samples of
    // format starting at sample first (counted from the stream's start).
    virtual bool HasAudio() const { return false; }
    virtual QByteArray Audio(const AudioFormat &, qint64 /*first*/, qint64 /*count*/) { return {}; }
};

} // namespace capture
