#include "platform/capture/emulated_camera.h"

#include "platform/capture/emulated_stack.h"
#include "platform/services/process_machine.h"
#include "platform/streaming/capture_host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace capture {

namespace {

constexpr ULONG CaptureStream = 0;
// Just after a start or a size change the first frame is on its way.
constexpr int FirstFrameTimeoutMs = 5000;
// How long an unplugged camera takes to tell its devices.
constexpr int UnplugTimeoutMs = 5000;

// A range of the pin the client may ask for, as the pin lists it.
struct PinRange {
    QSize size;
    std::vector<uint8_t> bytes;
};

std::optional<EmulatedCameraDriver> &Installed()
{
    static std::optional<EmulatedCameraDriver> installed;
    return installed;
}

QString Status(NTSTATUS status) { return QString::number(ULONG(status), 16).toUpper().rightJustified(8, u'0'); }

ULONG Stride(int width) { return ULONG(24 * width + 31) / 32 * 4; }

// The capture pin's RGB24 ranges, one a size, in the pin's order.
std::vector<PinRange> Rgb24Ranges(const streaming::Adapter &adapter)
{
    std::vector<PinRange> ranges;
    for (std::vector<uint8_t> &bytes : streaming::Rgb24Ranges(adapter, CaptureStream)) {
        KS_DATARANGE_VIDEO range;
        std::memcpy(&range, bytes.data(), sizeof range);
        PinRange r;
        r.bytes = std::move(bytes);
        const KS_BITMAPINFOHEADER &bitmap = range.VideoInfoHeader.bmiHeader;
        r.size = QSize(bitmap.biWidth, std::abs(bitmap.biHeight));
        const bool known = std::any_of(ranges.begin(), ranges.end(),
                                       [&](const PinRange &k) { return k.size == r.size; });
        if (!r.size.isEmpty() && bitmap.biBitCount == 24 && !known)
            ranges.push_back(std::move(r));
    }
    return ranges;
}

// A frame of the pin, rows bottom-up in blue-green-red, as a picture the
// right way up; null when the frame is short.
QImage PictureOf(std::span<const uint8_t> data, const QSize &size)
{
    const ULONG stride = Stride(size.width());
    if (data.size() < size_t(stride) * size_t(size.height()))
        return {};
    return QImage(data.data(), size.width(), size.height(), qsizetype(stride), QImage::Format_BGR888)
        .mirrored()
        .convertToFormat(QImage::Format_RGB32);
}

class EmulatedCamera;
// The devices streaming now, for testing::UnplugEmulatedCamera.
std::set<EmulatedCamera *> &Streaming()
{
    static std::set<EmulatedCamera *> streaming;
    return streaming;
}

// A camera of the emulated stack through the capture host. Frames are read
// on a worker thread and reach the owner on the window thread (the newest
// one when it is behind); the newest one is kept for Grab.
class EmulatedCamera : public Device {
public:
    EmulatedCamera(std::optional<EmulatedCameraDriver> driver, QString name)
        : driver_(std::move(driver)), name_(std::move(name))
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { Deliver(); });
    }

    ~EmulatedCamera() override
    {
        Streaming().erase(this);
        Close();
    }

    bool Start(DeviceEvents events, QString &why) override
    {
        if (wake_.fd < 0) {
            why = "the camera's frame signal cannot be made";
            return false;
        }
        stack_ = EmulatedStack::Join(driver_, why);
        if (!stack_)
            return false;
        host_ = std::make_unique<streaming::CaptureHost>("capture");
        for (const streaming::FilterEntry &filter : host_->Filters(ks::CategoryCapture))
            if (QString::fromStdString(filter.friendlyName) == name_)
                adapter_ = filter.adapter;
        if (adapter_ == nullptr) {
            why = "no emulated camera is named " + name_;
            return false;
        }
        ranges_ = Rgb24Ranges(*adapter_);
        if (ranges_.empty()) {
            why = "the camera's capture pin has no RGB24 format";
            return false;
        }
        events_ = std::move(events);
        if (!Open(ranges_.front(), why))
            return false;
        Streaming().insert(this);
        return true;
    }

    QImage Grab(QString &why) override
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::milliseconds(FirstFrameTimeoutMs),
                          [this] { return !latest_.isNull() || !failure_.isEmpty(); });
        if (!failure_.isEmpty()) {
            why = failure_;
            return {};
        }
        if (latest_.isNull())
            why = "the camera sent no frame";
        return latest_;
    }

    Capabilities capabilities() const override { return {.formatDialog = ranges_.size() > 1}; }

    std::vector<QSize> FrameSizes() const override
    {
        std::vector<QSize> sizes;
        for (const PinRange &r : ranges_)
            sizes.push_back(r.size);
        return sizes;
    }

    QSize FrameSize() const override { return size_; }

    bool SetFrameSize(const QSize &size, QString &why) override
    {
        const auto range = std::find_if(ranges_.begin(), ranges_.end(),
                                        [&](const PinRange &r) { return r.size == size; });
        if (range == ranges_.end()) {
            why = QString("the camera has no frame size %1x%2").arg(size.width()).arg(size.height());
            return false;
        }
        if (size == size_ || gone_)
            return size == size_;
        const PinRange &previous = *std::find_if(ranges_.begin(), ranges_.end(),
                                                 [&](const PinRange &r) { return r.size == size_; });
        Close();
        if (Open(*range, why))
            return true;
        // The pin as it was, so that the picture goes on.
        QString again;
        if (!Open(previous, again))
            Lose(again);
        return false;
    }

private:
    bool Open(const PinRange &range, QString &why)
    {
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        std::vector<uint8_t> format;
        pin_ = host_->OpenRunning(adapter_, CaptureStream, range.bytes, format, status);
        if (!pin_) {
            why = QString("the camera's capture pin did not run at %1x%2 (status 0x%3)")
                      .arg(range.size.width())
                      .arg(range.size.height())
                      .arg(Status(status));
            return false;
        }
        KS_DATAFORMAT_VIDEOINFOHEADER opened;
        std::memcpy(&opened, format.data(), sizeof opened);
        size_ = range.size;
        {
            const std::lock_guard lock(mutex_);
            latest_ = {};
        }
        // A read smaller than the picture is refused.
        const ULONG bytes = std::max(opened.VideoInfoHeader.bmiHeader.biSizeImage,
                                     Stride(size_.width()) * ULONG(size_.height()));
        stopping_ = false;
        worker_ = std::thread([this, bytes, size = size_] { Stream(bytes, size); });
        return true;
    }

    // The worker: one read after the other until the pin stops or fails.
    void Stream(ULONG bytes, QSize size)
    {
        while (!stopping_) {
            const std::unique_ptr<streaming::Read> read = pin_->StartRead(bytes);
            const NTSTATUS status = read->Wait();
            if (stopping_)
                return;
            if (!NT_SUCCESS(status)) {
                Fail(QString("the emulated camera stopped streaming (status 0x%1)").arg(Status(status)));
                return;
            }
            // A camera may complete a read with no picture (its first frame
            // after the pin opens, say); the next read brings one.
            const QImage picture = PictureOf(read->data(), size);
            if (picture.isNull())
                continue;
            {
                const std::lock_guard lock(mutex_);
                latest_ = picture;
                fresh_ = true;
            }
            Wake();
        }
    }

    // From the worker: Grab fails from now on, the owner hears of it on the
    // window thread.
    void Fail(const QString &why)
    {
        {
            const std::lock_guard lock(mutex_);
            failure_ = why;
        }
        Wake();
    }

    // The worker tells Grab and the window thread. Only the wake-up crosses
    // by the event loop; what it is about stays under the lock.
    void Wake()
    {
        arrived_.notify_all();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.fd, &one, sizeof one);
    }

    // On the window thread, once the worker woke it: the newest frame, or the
    // loss.
    void Deliver()
    {
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_.fd, &wakes, sizeof wakes);
        QImage frame;
        QString failure;
        {
            const std::lock_guard lock(mutex_);
            if (std::exchange(fresh_, false))
                frame = latest_;
            failure = failure_;
        }
        if (!failure.isEmpty())
            return Lose(failure);
        if (!frame.isNull() && !gone_ && events_.frame)
            events_.frame(frame);
    }

    void Lose(const QString &why)
    {
        if (gone_)
            return;
        gone_ = true;
        {
            const std::lock_guard lock(mutex_);
            if (failure_.isEmpty())
                failure_ = why;
        }
        arrived_.notify_all();
        Streaming().erase(this);
        // The owner may destroy this device from the call.
        const auto lost = events_.lost;
        if (lost)
            lost(why);
    }

    void Close()
    {
        if (worker_.joinable()) {
            stopping_ = true;
            // The stop ends the read the worker waits for.
            pin_->SetState(KSSTATE_STOP);
            worker_.join();
        }
        pin_.reset();
    }

    std::optional<EmulatedCameraDriver> driver_;
    QString name_;
    // The stack goes last, once the pin is closed.
    std::shared_ptr<EmulatedStack> stack_;
    std::unique_ptr<streaming::CaptureHost> host_;
    streaming::Adapter *adapter_ = nullptr;
    std::vector<PinRange> ranges_;
    std::unique_ptr<streaming::Pin> pin_;
    QSize size_;
    DeviceEvents events_;
    bool gone_ = false;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    QImage latest_;      // under mutex_
    bool fresh_ = false; // under mutex_: latest_ not delivered yet
    QString failure_;    // under mutex_
    // The worker's wake-up of the window thread.
    struct WakeUp {
        int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~WakeUp()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } wake_;
    QSocketNotifier notifier_{wake_.fd, QSocketNotifier::Read};
};

} // namespace

void InstallEmulatedCameraDriver(EmulatedCameraDriver driver) { Installed() = std::move(driver); }

std::optional<DeviceEntry> EmulatedCameraEntry(const QString &friendlyName)
{
    const std::optional<EmulatedCameraDriver> &driver = Installed();
    if (driver) {
        const QString name = friendlyName.isEmpty() ? QString::fromStdString(driver->friendlyName) : friendlyName;
        return DeviceEntry{"emulated:" + name, name, QString::fromStdString(driver->service),
                           [driver = *driver, name] { return std::make_unique<EmulatedCamera>(driver, name); }};
    }
    if (!services::ProcessMachine::HasHardware()) {
        qWarning("capture: no emulated camera is installed on this machine");
        return std::nullopt;
    }
    if (friendlyName.isEmpty()) {
        qWarning("capture: an emulated camera is named by the name its installation gave it");
        return std::nullopt;
    }
    return DeviceEntry{"emulated:" + friendlyName, friendlyName, QString(),
                       [friendlyName] { return std::make_unique<EmulatedCamera>(std::nullopt, friendlyName); }};
}

namespace testing {

void UninstallEmulatedCameraDriver() { Installed().reset(); }

bool UnplugEmulatedCamera()
{
    const std::shared_ptr<EmulatedStack> stack = EmulatedStack::Running();
    if (!stack)
        return false;
    stack->Unplug();
    // Each device hears of it from its worker, through the window thread.
    const QDeadlineTimer deadline(UnplugTimeoutMs);
    while (!Streaming().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    return true;
}

} // namespace testing

} // namespace capture
