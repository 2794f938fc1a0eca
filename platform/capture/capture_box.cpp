/*
 * Connects a control to a shared capture device, shows its pictures and takes stills and streams
 * from it. The listener hands the device's calls to the box, and a set device_ means connected;
 * Disconnect and Lost both return the box to its unconnected state. Settings wait in fields until
 * a still or a stream reads them. Dialogs and a foreground capture run while events are handled,
 * so the device or even the control can go away during such a call, and the code tests for that
 * afterwards.
 */
#include "platform/capture/capture_box.h"

#include "platform/capture/caption.h"
#include "platform/capture/choice_dialog.h"
#include "platform/capture/device_catalog.h"
#include "platform/capture/device_setting.h"
#include "platform/capture/errors.h"
#include "platform/capture/frame_file.h"
#include "platform/capture/shared_device.h"
#include "platform/capture/video_view.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/twips.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>

namespace capture {

namespace {

constexpr int FastestFrameRate = 120;
constexpr int ShortestInterval = 1000;
constexpr int FewestSamples = 8000, MostSamples = 48000;
// The brightness and compression lists both go in this step, and a chosen list position is turned
// back into a value by multiplying with it.
constexpr int QualityStep = 10;

// The list is built anew at each call, so an index holds only as long as the setting and the
// devices stay the same.
std::vector<DeviceEntry> CurrentDevices() { return ListDevices(ReadDeviceSetting().sources); }

DeviceEntry EntryAt(int index)
{
    std::vector<DeviceEntry> devices = CurrentDevices();
    if (index < 0 || size_t(index) >= devices.size())
        throw core::RuntimeError(errors::NoDevice, devices.empty()
                                                       ? QString("No capture device is installed")
                                                       : QString("No capture device with index %1").arg(index));
    return std::move(devices[size_t(index)]);
}

[[noreturn]] void Refuse() { throw core::RuntimeError(errors::InvalidPropertyValue, "Invalid property value"); }

void RequireIn(int value, int lowest, int highest)
{
    if (value < lowest || value > highest)
        Refuse();
}

// While a capture without background capture runs, Escape anywhere in the
// program ends it, as the platform's capture does.
class EscapeEnds : public QObject {
public:
    explicit EscapeEnds(std::function<void()> end) : end_(std::move(end))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EscapeEnds() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            end_();
            // The key is swallowed, so no window or dialog acts on the same Escape.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> end_;
};

// counters() returns a reference, so a box without a stream needs an object that outlives the
// call.
const StreamCounters NoCounters;

} // namespace

class CaptureBox::Listener final : public DeviceListener {
public:
    explicit Listener(CaptureBox &box) : box_(box) {}
    void DeviceFrame(const QImage &frame) override { box_.ShowFrame(frame); }
    void DeviceSizeChanged() override { box_.FormatChanged(); }
    void DeviceLost(const QString &why) override { box_.Lost(why); }

private:
    CaptureBox &box_;
};

CaptureBox::CaptureBox(forms::ControlParent parent, const QString &name)
    : Control(parent, name, new VideoView(parent.widget), Focus::Never), listener_(std::make_unique<Listener>(*this))
{
    View().Hidden = [this] { Disconnect(); };
}

CaptureBox::~CaptureBox()
{
    // The base deletes the view; the device must stop before, and the view's
    // last hide must not reach a half-destroyed control.
    View().Hidden = nullptr;
    // A foreground StartStreamCapture may still be on the stack; its loop must end for that call
    // to return.
    if (foreground_)
        foreground_->quit();
    Disconnect();
}

VideoView &CaptureBox::View() const { return *Qt<VideoView>(); }

int CaptureBox::DeviceCount() const { return int(CurrentDevices().size()); }

QString CaptureBox::DeviceName(int index) const { return EntryAt(index).name; }

QString CaptureBox::DeviceVersion(int index) const { return EntryAt(index).version; }

void CaptureBox::Connect(int index)
{
    // The old device is left before the index is checked, so a wrong index leaves the box
    // unconnected.
    Disconnect();
    const DeviceEntry entry = EntryAt(index);
    device_ = SharedDevice::Join(entry, *listener_);
    deviceIndex_ = index;
    RestartAutoSave();
    SizeChanged();
}

void CaptureBox::Disconnect()
{
    // The stream was built on this device, so it stops before the box leaves the device.
    if (stream_)
        stream_->Stop();
    if (device_)
        device_->Leave(*listener_);
    device_.reset();
    deviceIndex_ = -1;
    framesShown_ = false;
    autoSaveTimer_.Stop();
    View().SetFrame({});
}

void CaptureBox::Lost(const QString &why)
{
    // The device is already gone: the stream is told so instead of being stopped, and there is no
    // Leave.
    if (stream_)
        stream_->Lose();
    device_.reset();
    deviceIndex_ = -1;
    framesShown_ = false;
    autoSaveTimer_.Stop();
    View().SetFrame({});
    // Fired last, when the box is already unconnected, so a handler can call Connect again without
    // its work being undone.
    forms::Fire(CaptureMessage, errors::DeviceLost, "The capture device went away: " + why);
}

void CaptureBox::RequireConnected() const
{
    if (!device_)
        throw core::RuntimeError(errors::NotConnected, "No capture device is connected");
}

Capabilities CaptureBox::capabilities() const { return device_ ? device_->device().capabilities() : Capabilities{}; }

void CaptureBox::SetPreview(bool preview) { preview_ = preview; }

void CaptureBox::ShowFrame(const QImage &frame)
{
    // Without preview only the first picture after a connection or a format change shows; later
    // ones leave it standing.
    if (preview_ || !framesShown_)
        View().SetFrame(frame);
    framesShown_ = true;
}

void CaptureBox::FormatChanged()
{
    // A picture of the new size shows, live or not.
    framesShown_ = false;
    SizeChanged();
}

void CaptureBox::SizeChanged()
{
    if (autoSize_ && device_) {
        const QSize size = device_->device().FrameSize();
        Move(Left(), Top(), forms::ToTwips(size.width()), forms::ToTwips(size.height()));
    }
    // Fired with or without AutoSize, and after the move, so a handler finds the control already
    // resized.
    forms::Fire(VideoSizeChanged);
}

void CaptureBox::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_ && device_)
        SizeChanged();
}

QSize CaptureBox::FrameSize() const { return device_ ? device_->device().FrameSize() : QSize(); }

bool CaptureBox::ShowVideoFormatDialog()
{
    RequireConnected();
    if (!HasVideoFormatDialog())
        throw core::RuntimeError(errors::NoDialog, "The capture device has no video format dialog");
    if (Capturing())
        throw core::RuntimeError(errors::CaptureRunning, "The format cannot change while a stream is captured");
    const std::vector<QSize> sizes = device_->device().FrameSizes();
    QStringList choices;
    // Stays -1 when the device's present size is not in its own list.
    int current = -1;
    for (const QSize &size : sizes) {
        if (size == device_->device().FrameSize())
            current = int(choices.size());
        choices << QString("%1 x %2").arg(size.width()).arg(size.height());
    }
    const std::optional<int> chosen = AskChoice("VideoFormatDialog", "Video Format", "Frame size:", choices, current,
                                                widget()->window());
    if (!chosen)
        return false;
    // The device may have gone while the dialog was open. That and picking the current size both
    // count as accepted; only a cancelled dialog returns false.
    if (*chosen == current || !device_)
        return true;
    QString why;
    if (!device_->SetFrameSize(sizes[size_t(*chosen)], why))
        throw core::RuntimeError(errors::InvalidPropertyValue, "Cannot change the format: " + why);
    return true;
}

void CaptureBox::ShowVideoSourceDialog()
{
    RequireConnected();
    if (!HasVideoSourceDialog())
        throw core::RuntimeError(errors::NoDialog, "The capture device has no video source dialog");
    QStringList levels;
    for (int level = 0; level <= 100; level += QualityStep)
        levels << QString::number(level);
    // Brightness is rounded down to the list: 55 / 10 selects position 5, "50".
    const std::optional<int> chosen = AskChoice("VideoSourceDialog", "Video Source", "Brightness:", levels,
                                                device_->device().Brightness() / QualityStep, widget()->window());
    if (chosen && device_)
        device_->device().SetBrightness(*chosen * QualityStep);
}

void CaptureBox::ShowVideoCompressionDialog()
{
    RequireConnected();
    QStringList qualities;
    for (int quality = QualityStep; quality <= 100; quality += QualityStep)
        qualities << QString::number(quality);
    // This list starts at 10, so positions are one lower than for brightness: 75 / 10 - 1 selects
    // position 6, "70". Cancelling keeps the 75.
    const std::optional<int> chosen = AskChoice("VideoCompressionDialog", "Video Compression",
                                                "Motion JPEG quality:", qualities,
                                                compressionQuality_ / QualityStep - 1, widget()->window());
    if (chosen)
        compressionQuality_ = (*chosen + 1) * QualityStep;
}

void CaptureBox::SetFrameFileName(const QString &fileName)
{
    frameFileName_ = fileName;
    // A new name starts again at 0001.
    stillNumber_ = 0;
}

void CaptureBox::SetChromFactor(int factor)
{
    RequireIn(factor, LowestFactor, HighestFactor);
    jpeg_.chromFactor = factor;
}

void CaptureBox::SetLumFactor(int factor)
{
    RequireIn(factor, LowestFactor, HighestFactor);
    jpeg_.lumFactor = factor;
}

void CaptureBox::SetAutoSave(bool autoSave)
{
    autoSave_ = autoSave;
    RestartAutoSave();
}

void CaptureBox::SetInterval(int milliseconds)
{
    RequireIn(milliseconds, ShortestInterval, std::numeric_limits<int>::max());
    interval_ = milliseconds;
    RestartAutoSave();
}

void CaptureBox::RestartAutoSave()
{
    // Auto save needs both the setting and a device, so Connect calls this as well as the setters.
    if (autoSave_ && device_)
        autoSaveTimer_.Start(std::chrono::milliseconds(interval_));
    else
        autoSaveTimer_.Stop();
}

void CaptureBox::AutoSaveFrame()
{
    try {
        CaptureFrame();
    } catch (const core::RuntimeError &e) {
        // A failed still becomes an event and leaves the timer alone, so later stills are still
        // tried.
        forms::Fire(CaptureMessage, e.Number(), e.Description());
    }
}

QString CaptureBox::NextStillName()
{
    if (!autoIncrement_)
        return frameFileName_;
    // The number goes before the extension of the name's last part.
    const qsizetype slash = std::max(frameFileName_.lastIndexOf(u'/'), frameFileName_.lastIndexOf(u'\\'));
    qsizetype dot = frameFileName_.lastIndexOf(u'.');
    // A dot in a folder name is no extension: "a.b/pic" has its dot before the slash, so the
    // number goes to the end, "a.b/pic0001".
    if (dot <= slash)
        dot = frameFileName_.size();
    // "visit.jpg" after 11 stills gives "visit0012.jpg"; from 10000 on the number grows wider than
    // four digits.
    return frameFileName_.left(dot) + QString("%1").arg(stillNumber_ + 1, 4, 10, QChar('0')) + frameFileName_.mid(dot);
}

void CaptureBox::CaptureFrame()
{
    RequireConnected();
    QString why;
    QImage frame = device_->device().Grab(why);
    if (frame.isNull())
        throw core::RuntimeError(errors::GrabFailed, "Cannot capture a frame: " + why);
    DrawCaption(frame, caption_, captionLeft_, captionTop_);
    WriteFrameFile(frame, NextStillName(), jpeg_);
    // Counted only after the file is written, so a failed still leaves its number to the next.
    if (autoIncrement_)
        ++stillNumber_;
}

void CaptureBox::SetFrameRate(int framesPerSecond)
{
    RequireIn(framesPerSecond, 1, FastestFrameRate);
    frameRate_ = framesPerSecond;
}

void CaptureBox::SetTimeLimit(int seconds)
{
    RequireIn(seconds, 0, std::numeric_limits<int>::max());
    timeLimit_ = seconds;
}

void CaptureBox::SetAudioChannels(int channels)
{
    RequireIn(channels, 1, 2);
    audio_.channels = channels;
}

void CaptureBox::SetAudioBitsPerSample(int bits)
{
    if (bits != 8 && bits != 16)
        Refuse();
    audio_.bitsPerSample = bits;
}

void CaptureBox::SetAudioSamplesPerSecond(int samples)
{
    RequireIn(samples, FewestSamples, MostSamples);
    audio_.samplesPerSecond = samples;
}

// A stream that has ended stays in stream_, so its being set is not enough here; its counters can
// still be read.
bool CaptureBox::Capturing() const { return stream_ && stream_->Running(); }

const StreamCounters &CaptureBox::counters() const { return stream_ ? stream_->Counters() : NoCounters; }

void CaptureBox::StartStreamCapture()
{
    RequireConnected();
    if (Capturing())
        throw core::RuntimeError(errors::CaptureRunning, "A stream capture runs already");
    // The values are copied here, so setters called during a capture count only for the next one.
    const StreamSettings settings{streamFileName_, frameRate_, timeLimit_,
                                  captureAudio_ ? std::optional<AudioFormat>(audio_) : std::nullopt,
                                  compressionQuality_};
    stream_ = std::make_unique<StreamCapture>(device_->device(), settings, [this](long status, const QString &text) {
        forms::Fire(CaptureStatus, status, text);
    });
    stream_->Ended = [this](const QString &failure) {
        if (foreground_)
            foreground_->quit();
        if (!failure.isEmpty())
            forms::Fire(CaptureMessage, errors::FileNotWritten, failure);
    };
    if (backgroundCapture_)
        return;
    // The call lasts as long as the capture; the window thread goes on with
    // its events meanwhile, so that a handler can end it.
    const std::weak_ptr<bool> alive = alive_;
    QEventLoop loop;
    foreground_ = &loop;
    {
        const EscapeEnds escape([this] { StopStreamCapture(); });
        // Ended is attached only after construction, and the capture may be over by now; entering
        // the loop then would mean waiting for a quit that never comes.
        if (stream_->Running())
            loop.exec();
    }
    // alive is a local, so it can be tested when the control is gone; no member may be touched
    // before this.
    if (alive.expired())
        return; // the control went away meanwhile
    foreground_ = nullptr;
}

void CaptureBox::StopStreamCapture()
{
    if (stream_)
        stream_->Stop();
}

void CaptureBox::SetVisible(bool visible)
{
    // Hiding gives the device up, and showing again does not reconnect; that takes a new Connect.
    if (!visible)
        Disconnect();
    Control::SetVisible(visible);
}

} // namespace capture
