#pragma once

#include "platform/capture/device_catalog.h"

#include <QDateTime>
#include <QImage>

namespace capture {

// A simulated capture device as the device setting describes it: a generated
// test picture (colour bars, a bar that moves with the time, the time
// itself) and a tone, drawn and timed on the desk's clock (core/clock.h), so
// that a test that advances its fixed clock sees new frames and hears new
// samples.
struct SimulatedCamera {
    QString key = QStringLiteral("simulated"); // what the setting names it by
    QString name = QStringLiteral("Simulated Camera");
    QString version = QStringLiteral("1.0");
    std::vector<QSize> sizes{{640, 480}, {320, 240}, {160, 120}}; // the first is the one at start
    Capabilities capabilities{.sourceDialog = true, .formatDialog = true};
    int framesPerSecond = 10; // of its live picture
    int toneHz = 440;         // of its microphone; 0 for none
};

DeviceEntry SimulatedDeviceEntry(const SimulatedCamera &camera = {});

// The picture a simulated device shows at a moment, at a size and a
// brightness (0 to 100; 50 leaves the colours as they are).
QImage SimulatedPicture(const QDateTime &at, const QSize &size = {640, 480}, int brightness = 50);

// Samples first .. first + count - 1 of a sine tone of toneHz in format.
QByteArray SimulatedTone(int toneHz, const AudioFormat &format, qint64 first, qint64 count);

namespace testing {

// Makes every simulated device fail one step while it lives, then restores
// the step. Not copyable; nest them in scope order.
class SimulatedFault {
public:
    enum class Step { Connect, Grab };
    explicit SimulatedFault(Step step);
    ~SimulatedFault();
    SimulatedFault(const SimulatedFault &) = delete;
    SimulatedFault &operator=(const SimulatedFault &) = delete;

private:
    Step step_;
    bool previous_;
};

// Every running simulated device goes away at once, as an unplugged camera
// does: it reports itself lost and sends nothing more.
void UnplugSimulatedDevices();

} // namespace testing

} // namespace capture
