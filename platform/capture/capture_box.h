#pragma once

#include "capture/device.h"
#include "forms/control.h"

#include <QString>
#include <memory>

namespace capture {

class VideoView;

// The video capture control: lists the capture devices, connects one, shows
// its live picture and writes a still frame, with a caption drawn into it, to
// a file. Each window that photographs holds its own; values set on one
// control never reach another.
//
// States: disconnected (DeviceIndex() < 0) -> Connect(i) -> connected, the
// picture of device i shown still -> Preview true -> live video shown;
// Preview false freezes the picture. Disconnect(), hiding the control (by
// SetVisible(false), or by hiding its window or a frame it is in), and
// destroying it all stop the device and go back to disconnected, so no
// camera runs behind a hidden control.
//
// Devices come from the device setting (capture/device_setting.h), listed
// anew at each call. Failing calls raise core::RuntimeError with a number
// from capture/errors.h.
class CaptureBox : public forms::Control {
public:
    CaptureBox(forms::ControlParent parent, const QString &name);
    ~CaptureBox() override;

    // Devices, by 0-based index into the current list.
    int DeviceCount() const;
    // Raise NoDevice for an index outside the list.
    QString DeviceName(int index) const;
    QString DeviceVersion(int index) const;
    // Connects device index, disconnecting any device first. Raises NoDevice
    // for an index outside the list and ConnectFailed when the device does not
    // start; the control is disconnected then.
    void Connect(int index);
    // The connected device's index, -1 when none.
    int DeviceIndex() const { return deviceIndex_; }
    // Stops the device; nothing happens when none is connected.
    void Disconnect();

    // Live video shown. Connect and Disconnect turn it off; setting it while
    // disconnected changes nothing.
    bool Preview() const { return preview_; }
    void SetPreview(bool preview);

    // The file CaptureFrame writes, used exactly as given.
    const QString &FrameFileName() const { return frameFileName_; }
    void SetFrameFileName(const QString &fileName) { frameFileName_ = fileName; }
    // Text drawn into each captured frame with its top left at
    // (CaptionLeft, CaptionTop), in pixels of the frame; none when empty.
    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }
    int CaptionLeft() const { return captionLeft_; }
    void SetCaptionLeft(int left) { captionLeft_ = left; }
    int CaptionTop() const { return captionTop_; }
    void SetCaptionTop(int top) { captionTop_ = top; }
    // Writes the device's current frame, with the caption, to FrameFileName:
    // complete when the call returns (capture/frame_file.h). Raises
    // NotConnected without a device, GrabFailed when the device gives no
    // frame and FileNotWritten when the file cannot be written; the earlier
    // file, if any, stays as it was.
    void CaptureFrame();

    // As Control's, and hiding disconnects.
    void SetVisible(bool visible);

private:
    VideoView &view() const;
    void ShowFrame(const QImage &frame);

    std::unique_ptr<Device> device_;
    int deviceIndex_ = -1;
    bool preview_ = false;
    bool framesShown_ = false; // a frame has been shown since Connect
    QString frameFileName_;
    QString caption_;
    int captionLeft_ = 0;
    int captionTop_ = 0;
};

} // namespace capture
