#include "capture/capture_box.h"

#include "capture/caption.h"
#include "capture/device_catalog.h"
#include "capture/errors.h"
#include "capture/frame_file.h"
#include "capture/video_view.h"
#include "core/runtime_error.h"

namespace capture {

namespace {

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

} // namespace

CaptureBox::CaptureBox(forms::ControlParent parent, const QString &name)
    : Control(parent, name, new VideoView(parent.widget), Focus::Never)
{
    view().Hidden = [this] { Disconnect(); };
}

CaptureBox::~CaptureBox()
{
    // The base deletes the view; the device must stop before, and the view's
    // last hide must not reach a half-destroyed control.
    view().Hidden = nullptr;
    device_.reset();
}

VideoView &CaptureBox::view() const { return *qt<VideoView>(); }

int CaptureBox::DeviceCount() const { return int(CurrentDevices().size()); }

QString CaptureBox::DeviceName(int index) const { return EntryAt(index).name; }

QString CaptureBox::DeviceVersion(int index) const { return EntryAt(index).version; }

void CaptureBox::Connect(int index)
{
    Disconnect();
    DeviceEntry entry = EntryAt(index);
    std::unique_ptr<Device> device = entry.create();
    QString why;
    if (!device->Start([this](const QImage &frame) { ShowFrame(frame); }, why))
        throw core::RuntimeError(errors::ConnectFailed, "Cannot connect the capture device " + entry.name + ": " + why);
    device_ = std::move(device);
    deviceIndex_ = index;
}

void CaptureBox::Disconnect()
{
    device_.reset();
    deviceIndex_ = -1;
    preview_ = false;
    framesShown_ = false;
    view().SetFrame({});
}

void CaptureBox::SetPreview(bool preview) { preview_ = preview && device_; }

void CaptureBox::ShowFrame(const QImage &frame)
{
    if (preview_ || !framesShown_)
        view().SetFrame(frame);
    framesShown_ = true;
}

void CaptureBox::CaptureFrame()
{
    if (!device_)
        throw core::RuntimeError(errors::NotConnected, "No capture device is connected");
    QString why;
    QImage frame = device_->Grab(why);
    if (frame.isNull())
        throw core::RuntimeError(errors::GrabFailed, "Cannot capture a frame: " + why);
    DrawCaption(frame, caption_, captionLeft_, captionTop_);
    WriteFrameFile(frame, frameFileName_);
}

void CaptureBox::SetVisible(bool visible)
{
    if (!visible)
        Disconnect();
    Control::SetVisible(visible);
}

} // namespace capture
