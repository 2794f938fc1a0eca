#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace capture {

// Where the control's devices come from.
enum class DeviceSource {
    Simulated, // the generated test picture, for the demo and tests
    System,    // the machine's cameras
};

struct DeviceSetting {
    std::vector<DeviceSource> sources; // in the order named, each once
    QStringList unknown;               // words that name no source
};

// Parses a device list such as "simulated, system": source names separated
// by commas, semicolons or blanks, in any case. An empty text names none.
DeviceSetting ParseDeviceSetting(const QString &text);

// The device list in force: the environment variable CALVANE_CAPTURE_DEVICES
// when it is set (even empty), else key Devices of section [Capture] in
// capture.ini in the program's folder, else "system". The simulated device is
// thus offered only where a setting asks for it, never by default, so that a
// desk without a camera cannot save a test picture as a photo.
DeviceSetting ReadDeviceSetting();

} // namespace capture
