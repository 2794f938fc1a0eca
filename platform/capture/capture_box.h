#pragma once

#include "platform/capture/device.h"
#include "platform/capture/jpeg_encoder.h"
#include "platform/capture/stream_capture.h"
#include "platform/core/clock.h"
#include "platform/forms/control.h"

#include <QSize>
#include <QString>
#include <memory>

class QEventLoop;

namespace capture {

class SharedDevice;
class VideoView;

// The video capture control: lists the capture devices, connects one,
// shows its live picture, opens the device's dialogs, writes still frames
// (JPEG or bitmap, with a caption drawn into them, also every Interval ms
// with AutoSave) and captures streams (Motion-JPEG with PCM sound in an AVI
// file). Each window that photographs holds its own control, and every
// value set on one control stays with it; a device connected to several
// controls opens once and shows in all of them.
//
// States: disconnected (DeviceIndex() < 0) -> Connect(i) -> connected, the
// picture of device i shown still, or live while Preview is true; Preview
// false freezes the picture. A stream capture runs while connected.
// Disconnect(), hiding the control (by SetVisible(false), or by hiding its
// window or a frame it is in), destroying it and the device going away all
// end a capture (its file completed) and go back to disconnected, so no
// camera runs behind a hidden control. A device that goes away also raises
// CaptureMessage.
//
// Events come on the window thread. Devices come from the device setting
// (capture/device_setting.h), listed anew at each call. Failing calls raise
// core::RuntimeError with a number from capture/errors.h; a value the
// control cannot use raises InvalidPropertyValue and the old value stays.
class CaptureBox : public forms::Control {
public:
    CaptureBox(forms::ControlParent parent, const QString &name);
    ~CaptureBox() override;

    // --- Devices, by 0-based index into the current list.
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
    // Stops the device (for this control); nothing happens when none is connected.
    void Disconnect();

    // --- What the connected device's driver offers; all false while disconnected.
    bool HasOverlay() const { return capabilities().overlay; }
    bool HasVideoSourceDialog() const { return capabilities().sourceDialog; }
    bool HasVideoFormatDialog() const { return capabilities().formatDialog; }
    bool HasVideoDisplayDialog() const { return capabilities().displayDialog; }
    bool DriverSuppliesPalettes() const { return capabilities().suppliesPalettes; }

    // --- Live view and the device's dialogs.
    // Live video shown while connected. The switch is the control's own: it
    // keeps its setting whether or not a device is connected.
    bool Preview() const { return preview_; }
    // The connected device's frame size; empty without a device.
    QSize FrameSize() const;
    void SetPreview(bool preview);
    // Each shows its dialog modally over the control's window and applies
    // what the user chose. A new format changes the frame size of the device
    // for every control showing it, and each fires VideoSizeChanged. Raise
    // NotConnected without a device and NoDialog when it has no such dialog.
    // The format dialog answers false when the user closed it.
    bool ShowVideoFormatDialog();
    void ShowVideoSourceDialog();
    // The quality of a stream's frames, 1 to 100 (75 at first).
    void ShowVideoCompressionDialog();
    int CompressionQuality() const { return compressionQuality_; }

    // --- Still frames.
    // The file CaptureFrame writes, used as given (with AutoIncrement, a
    // number before its extension).
    const QString &FrameFileName() const { return frameFileName_; }
    void SetFrameFileName(const QString &fileName);
    // Text drawn into each captured frame with its top left at
    // (CaptionLeft, CaptionTop), in pixels of the frame; none when empty.
    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }
    int CaptionLeft() const { return captionLeft_; }
    void SetCaptionLeft(int left) { captionLeft_ = left; }
    int CaptionTop() const { return captionTop_; }
    void SetCaptionTop(int top) { captionTop_ = top; }
    // The JPEG compression of stills (capture/jpeg_encoder.h): 1 to 100.
    int ChromFactor() const { return jpeg_.chromFactor; }
    void SetChromFactor(int factor);
    int LumFactor() const { return jpeg_.lumFactor; }
    void SetLumFactor(int factor);
    bool ProgressiveJpeg() const { return jpeg_.progressive; }
    void SetProgressiveJpeg(bool progressive) { jpeg_.progressive = progressive; }
    // While connected with AutoSave, a still is captured every Interval ms
    // (at least 1000); a failure raises CaptureMessage.
    bool AutoSave() const { return autoSave_; }
    void SetAutoSave(bool autoSave);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    // Each still goes to FrameFileName with a number before its extension,
    // "test0001.jpg", "test0002.jpg", ..., counted afresh when the name changes.
    bool AutoIncrement() const { return autoIncrement_; }
    void SetAutoIncrement(bool autoIncrement) { autoIncrement_ = autoIncrement; }
    // Kept in the control's memory only: never written anywhere.
    const QString &Password() const { return password_; }
    void SetPassword(const QString &password) { password_ = password; }
    // Writes the device's current frame, with the caption, to the still's
    // file: complete when the call returns (capture/frame_file.h). Raises
    // NotConnected without a device, GrabFailed when the device gives no
    // frame and FileNotWritten when the file cannot be written (a kind other
    // than JPEG and bitmap among them); the earlier file, if any, stays.
    void CaptureFrame();

    // --- Streams.
    const QString &StreamFileName() const { return streamFileName_; }
    void SetStreamFileName(const QString &fileName) { streamFileName_ = fileName; }
    // Frames a second, 1 to 120.
    int FrameRate() const { return frameRate_; }
    void SetFrameRate(int framesPerSecond);
    // Seconds, 0 for none.
    int TimeLimit() const { return timeLimit_; }
    void SetTimeLimit(int seconds);
    bool BackgroundCapture() const { return backgroundCapture_; }
    void SetBackgroundCapture(bool background) { backgroundCapture_ = background; }
    bool CaptureAudio() const { return captureAudio_; }
    void SetCaptureAudio(bool audio) { captureAudio_ = audio; }
    // 1 or 2; 8 or 16; 8000 to 48000.
    int AudioChannels() const { return audio_.channels; }
    void SetAudioChannels(int channels);
    int AudioBitsPerSample() const { return audio_.bitsPerSample; }
    void SetAudioBitsPerSample(int bits);
    int AudioSamplesPerSecond() const { return audio_.samplesPerSecond; }
    void SetAudioSamplesPerSecond(int samples);
    // Starts a capture into StreamFileName. With BackgroundCapture it returns
    // at once; without, when the capture has ended: at the time limit, by
    // StopStreamCapture (from a handler that runs meanwhile) or by Escape.
    // Raises NotConnected, CaptureRunning while one runs, and FileNotWritten
    // for a file that cannot be written (no file is then left).
    void StartStreamCapture();
    // Ends the capture that runs; nothing otherwise.
    void StopStreamCapture();
    bool Capturing() const;
    // The last capture's counters (0 before the first); CaptureTime in ms.
    long TotalFrames() const { return counters().totalFrames; }
    long FramesDropped() const { return counters().framesDropped; }
    long TotalSamples() const { return counters().totalSamples; }
    long CaptureTime() const { return counters().captureTime; }

    // --- As a control on its window. With AutoSize the control takes the
    // size of its device's frames while connected (Width and Height, in
    // twips, follow them).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    // As Control's, and hiding disconnects.
    void SetVisible(bool visible);

    // The device's frame size changed (Connect, the format dialog).
    std::function<void()> VideoSizeChanged;
    // StatusVideoStatistics while a stream runs, StatusCaptureEnd at its end.
    std::function<void(long status, const QString &text)> CaptureStatus;
    // Something went wrong outside a call: the device went away (DeviceLost)
    // or an automatic still failed (its error number).
    std::function<void(long number, const QString &text)> CaptureMessage;

private:
    class Listener;
    friend class Listener;

    VideoView &View() const;
    Capabilities capabilities() const;
    const StreamCounters &counters() const;
    void RequireConnected() const;
    void ShowFrame(const QImage &frame);
    void SizeChanged();
    void FormatChanged();
    void Lost(const QString &why);
    void RestartAutoSave();
    void AutoSaveFrame();
    QString NextStillName();

    std::unique_ptr<Listener> listener_;
    std::shared_ptr<SharedDevice> device_;
    std::unique_ptr<StreamCapture> stream_;
    QEventLoop *foreground_ = nullptr; // the loop of a capture without background capture
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int deviceIndex_ = -1;
    bool preview_ = false;
    bool framesShown_ = false; // a frame has been shown since Connect
    bool autoSize_ = false;

    QString frameFileName_;
    QString caption_;
    int captionLeft_ = 0;
    int captionTop_ = 0;
    JpegSettings jpeg_;
    bool autoSave_ = false;
    bool autoIncrement_ = false;
    int interval_ = 30000;
    int stillNumber_ = 0;
    QString password_;
    core::ClockTimer autoSaveTimer_{[this] { AutoSaveFrame(); }};

    QString streamFileName_;
    int frameRate_ = 15;
    int timeLimit_ = 0;
    bool backgroundCapture_ = true;
    bool captureAudio_ = false;
    AudioFormat audio_;
    int compressionQuality_ = 75;
};

} // namespace capture
