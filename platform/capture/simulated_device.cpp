#include "capture/simulated_device.h"

#include "core/clock.h"

#include <QPainter>
#include <QTimer>

namespace capture {

namespace {

constexpr QSize PictureSize(640, 480);
constexpr int FrameIntervalMs = 100;
constexpr int BarPixelsPerSecond = 100;

// The failure switches of testing::SimulatedFault.
bool failConnect = false;
bool failGrab = false;

bool &Switch(testing::SimulatedFault::Step step)
{
    return step == testing::SimulatedFault::Step::Connect ? failConnect : failGrab;
}

class SimulatedDevice : public Device {
public:
    bool Start(FrameSink sink, QString &why) override
    {
        if (failConnect) {
            why = "the simulated device was told to fail";
            return false;
        }
        sink_ = std::move(sink);
        QObject::connect(&timer_, &QTimer::timeout, [this] { sink_(SimulatedPicture(core::Now())); });
        timer_.start(FrameIntervalMs);
        sink_(SimulatedPicture(core::Now()));
        return true;
    }

    QImage Grab(QString &why) override
    {
        if (failGrab) {
            why = "the simulated device was told to fail";
            return {};
        }
        return SimulatedPicture(core::Now());
    }

private:
    FrameSink sink_;
    QTimer timer_;
};

void DrawColourBars(QPainter &painter, const QRect &area)
{
    static const QColor bars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                  {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    const int count = int(std::size(bars));
    for (int i = 0; i < count; ++i) {
        const int left = area.left() + area.width() * i / count;
        const int right = area.left() + area.width() * (i + 1) / count;
        painter.fillRect(QRect(left, area.top(), right - left, area.height()), bars[i]);
    }
}

} // namespace

DeviceEntry SimulatedDeviceEntry()
{
    return {"Simulated Camera", "1.0", [] { return std::make_unique<SimulatedDevice>(); }};
}

QImage SimulatedPicture(const QDateTime &at)
{
    QImage picture(PictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int barsHeight = picture.height() * 2 / 3;
    DrawColourBars(painter, QRect(0, 0, picture.width(), barsHeight));
    painter.fillRect(QRect(0, barsHeight, picture.width(), picture.height() - barsHeight), QColor(16, 16, 16));

    // A white bar sweeping across the bars, one width every few seconds, so
    // that live video visibly moves and frames a moment apart differ.
    const qint64 ms = at.time().msecsSinceStartOfDay();
    const int barX = int(ms * BarPixelsPerSecond / 1000 % picture.width());
    painter.fillRect(QRect(barX, 0, 8, barsHeight), Qt::white);

    QFont font = painter.font();
    font.setPixelSize(picture.height() / 10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, barsHeight, picture.width(), picture.height() - barsHeight), Qt::AlignCenter,
                     at.toString("yyyy-MM-dd HH:mm:ss.zzz"));
    return picture;
}

namespace testing {

SimulatedFault::SimulatedFault(Step step) : step_(step), previous_(Switch(step)) { Switch(step) = true; }

SimulatedFault::~SimulatedFault() { Switch(step_) = previous_; }

} // namespace testing

} // namespace capture
