/*
 * Stands in for a camera by computing its pictures and sound instead of reading hardware.
 * SimulatedDeviceEntry wraps a camera description in a factory, and the device it makes sends one
 * frame from Start and then one for each timer tick, while Grab and Audio compute their result on
 * request. Pictures depend on the clock, size and brightness, and samples on their index, so equal
 * inputs give equal output. A started device stays in the Running set until it is unplugged or
 * destroyed, and the two fault switches act on all simulated devices.
 */
#include "platform/capture/simulated_device.h"

#include "platform/core/clock.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace capture {

namespace {

constexpr int BarPixelsPerSecond = 100;

// The failure switches of testing::SimulatedFault.
bool failConnect = false;
bool failGrab = false;

// Hands out the flag itself, not a copy, so that SimulatedFault can read, set and restore it
// through one call.
bool &Switch(testing::SimulatedFault::Step step)
{
    return step == testing::SimulatedFault::Step::Connect ? failConnect : failGrab;
}

class SimulatedDevice;
// The running devices, for testing::UnplugSimulatedDevices.
std::set<SimulatedDevice *> &Running()
{
    static std::set<SimulatedDevice *> running;
    return running;
}

class SimulatedDevice : public Device {
public:
    // At least one size is required, because front() is read here. size_ reads the member camera_,
    // which is declared first and so already holds the moved description.
    explicit SimulatedDevice(SimulatedCamera camera) : camera_(std::move(camera)), size_(camera_.sizes.front()) {}
    ~SimulatedDevice() override { Running().erase(this); }

    bool Start(DeviceEvents events, QString &why) override
    {
        if (failConnect) {
            why = "the simulated device was told to fail";
            return false;
        }
        // The events must be stored before SendFrame reads them. The receiver gets its first frame
        // before Start returns. A failed Start leaves the device unregistered and without a timer.
        events_ = std::move(events);
        Running().insert(this);
        // Ten frames a second give a period of 100 ms; the lower bound of 1 keeps a rate of 0 from
        // dividing by zero.
        timer_.Start(std::chrono::milliseconds(1000 / std::max(1, camera_.framesPerSecond)));
        SendFrame();
        return true;
    }

    QImage Grab(QString &why) override
    {
        if (failGrab || gone_) {
            why = gone_ ? "the simulated device is gone" : "the simulated device was told to fail";
            return {};
        }
        return SimulatedPicture(core::Now(), size_, brightness_);
    }

    Capabilities capabilities() const override { return camera_.capabilities; }
    std::vector<QSize> FrameSizes() const override { return camera_.sizes; }
    QSize FrameSize() const override { return size_; }

    bool SetFrameSize(const QSize &size, QString &why) override
    {
        if (std::find(camera_.sizes.begin(), camera_.sizes.end(), size) == camera_.sizes.end()) {
            why = QString("the device has no frame size %1x%2").arg(size.width()).arg(size.height());
            return false;
        }
        size_ = size;
        return true;
    }

    int Brightness() const override { return brightness_; }
    void SetBrightness(int brightness) override { brightness_ = std::clamp(brightness, 0, 100); }

    bool HasAudio() const override { return camera_.toneHz > 0; }
    QByteArray Audio(const AudioFormat &format, qint64 first, qint64 count) override
    {
        return SimulatedTone(camera_.toneHz, format, first, count);
    }

    void Unplug()
    {
        // The device is marked gone, silenced and unregistered before the handler runs, so a Grab
        // from the handler already fails.
        gone_ = true;
        timer_.Stop();
        Running().erase(this);
        // The owner may destroy this device from the call.
        const auto lost = events_.lost;
        if (lost)
            lost("the simulated device was unplugged");
    }

private:
    void SendFrame()
    {
        if (events_.frame)
            events_.frame(SimulatedPicture(core::Now(), size_, brightness_));
    }

    SimulatedCamera camera_;
    QSize size_;
    int brightness_ = 50;
    bool gone_ = false;
    DeviceEvents events_;
    core::ClockTimer timer_{[this] { SendFrame(); }};
};

void DrawColourBars(QPainter &painter, const QRect &area)
{
    static const QColor bars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                  {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    const int count = int(std::size(bars));
    for (int i = 0; i < count; ++i) {
        // Both edges come from the full width, so rounding leaves no gap: at 640 pixels the first
        // bars span 0 to 91 and 91 to 182, and the seventh ends at 640.
        const int left = area.left() + area.width() * i / count;
        const int right = area.left() + area.width() * (i + 1) / count;
        painter.fillRect(QRect(left, area.top(), right - left, area.height()), bars[i]);
    }
}

void Brighten(QImage &picture, int brightness)
{
    if (brightness == 50)
        return;
    for (int y = 0; y < picture.height(); ++y) {
        // Reading a line as QRgb needs a 32-bit format, which SimulatedPicture supplies.
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Brightness 25 halves a channel, 191 to 95; 100 doubles it, and 382 is cut to 255.
            const auto scale = [&](int c) { return std::min(255, c * brightness / 50); };
            line[x] = qRgb(scale(qRed(line[x])), scale(qGreen(line[x])), scale(qBlue(line[x])));
        }
    }
}

} // namespace

DeviceEntry SimulatedDeviceEntry(const SimulatedCamera &camera)
{
    // The factory keeps its own copy of the camera, so the entry may outlive the argument, and
    // each call makes a separate device.
    return {camera.key, camera.name, camera.version, [camera] { return std::make_unique<SimulatedDevice>(camera); }};
}

QImage SimulatedPicture(const QDateTime &at, const QSize &size, int brightness)
{
    // The new image has undefined pixels; the bars and the dark strip below them together cover it
    // all, 320 and 160 rows at a height of 480.
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int barsHeight = picture.height() * 2 / 3;
    DrawColourBars(painter, QRect(0, 0, picture.width(), barsHeight));
    painter.fillRect(QRect(0, barsHeight, picture.width(), picture.height() - barsHeight), QColor(16, 16, 16));

    // A white bar sweeping across the bars, so that live video visibly moves
    // and frames a moment apart differ.
    const qint64 ms = at.time().msecsSinceStartOfDay();
    // Multiplying first keeps the milliseconds: 250 ms moves the bar 25 pixels. The product can
    // pass 32 bits late in the day, hence qint64. At 640 pixels the sweep repeats every 6.4
    // seconds. The width must not be 0.
    const int barX = int(ms * BarPixelsPerSecond / 1000 % picture.width());
    painter.fillRect(QRect(barX, 0, std::max(2, picture.width() / 80), barsHeight), Qt::white);

    QFont font = painter.font();
    font.setPixelSize(std::max(8, picture.height() / 10));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, barsHeight, picture.width(), picture.height() - barsHeight), Qt::AlignCenter,
                     at.toString("yyyy-MM-dd HH:mm:ss.zzz"));
    // Painting has to end before Brighten changes the pixels directly; running last, it scales the
    // text and the moving bar too.
    painter.end();
    Brighten(picture, brightness);
    return picture;
}

QByteArray SimulatedTone(int toneHz, const AudioFormat &format, qint64 first, qint64 count)
{
    QByteArray bytes;
    bytes.reserve(int(count * format.BytesPerSample()));
    // The phase follows the absolute sample index, so blocks asked for one after another join
    // without a jump.
    for (qint64 i = first; i < first + count; ++i) {
        const double v = 0.5 * std::sin(2 * std::numbers::pi * toneHz * double(i) / format.samplesPerSecond);
        for (int channel = 0; channel < format.channels; ++channel) {
            if (format.bitsPerSample == 8) {
                // Samples of 8 bits are unsigned around 128; at half amplitude they stay within 64
                // to 192.
                bytes.append(char(quint8(128 + std::lround(v * 127))));
            } else {
                const auto s = qint16(std::lround(v * 32767));
                // Samples of 16 bits go out low byte first, the order of PCM in a WAV or AVI file.
                bytes.append(char(s & 0xFF));
                bytes.append(char((s >> 8) & 0xFF));
            }
        }
    }
    return bytes;
}

namespace testing {

// previous_ takes the old value before the body sets the switch, so an inner fault on the same
// step restores true and the outer one stays in force.
SimulatedFault::SimulatedFault(Step step) : step_(step), previous_(Switch(step)) { Switch(step) = true; }

SimulatedFault::~SimulatedFault() { Switch(step_) = previous_; }

void UnplugSimulatedDevices()
{
    // Works on a copy because Unplug erases from the set. A lost handler may also destroy other
    // devices, so each pointer is looked up in the live set before it is used.
    const std::set<SimulatedDevice *> running = Running();
    for (SimulatedDevice *device : running)
        if (Running().count(device))
            device->Unplug();
}

} // namespace testing

} // namespace capture
