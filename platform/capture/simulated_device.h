#pragma once

#include "capture/device_catalog.h"

#include <QDateTime>
#include <QImage>

namespace capture {

// The simulated device: a generated test picture (colour bars, a bar that
// moves with the time, the time itself) drawn for core::Now(), so that a test
// that moves the injected clock sees a new picture.
DeviceEntry SimulatedDeviceEntry();

// The picture the simulated device shows at a moment.
QImage SimulatedPicture(const QDateTime &at);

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

} // namespace testing

} // namespace capture
