#pragma once

#include "platform/capture/simulated_device.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace capture {

// Where the control's devices come from.
enum class DeviceSource {
    Simulated, // a generated test picture, for the demo and tests
    System,    // the machine's cameras
    Emulated,  // a camera of the emulated camera stack, by its friendly name
};

struct DeviceSourceName {
    DeviceSource source;
    // A simulated or emulated device described by this section of
    // capture.ini; empty for the default simulated device, the installed
    // emulated camera and the system's cameras.
    QString section;
    bool operator==(const DeviceSourceName &) const = default;
};

struct DeviceSetting {
    std::vector<DeviceSourceName> sources; // in the order named, each once
    QStringList unknown;                   // words that name no source
};

// Parses a device list such as "simulated, simulated:bench, system": source
// names separated by commas, semicolons or blanks, in any case;
// "simulated:<section>" names a simulated device that section describes,
// "emulated:<section>" the emulated camera whose friendly name is the
// section's Name (by default the section's own name); "emulated" alone is
// the installed camera driver's camera. An empty text names none.
DeviceSetting ParseDeviceSetting(const QString &text);

// The texts of a simulated device's section, key by key (all optional):
//   Name, Version   what the device list shows
//   Sizes           frame sizes, the first in force at start: "640x480 320x240"
//   Dialogs         the dialogs it has: any of "format source display"
//   Overlay, Palettes   "yes" or "no"
//   Rate            frames a second of its live picture, 1 to 120
//   Tone            the pitch of its microphone in Hz, 1 to 20000; 0 for none
struct SimulatedCameraText {
    QString name = {};
    QString version = {};
    QString sizes = {};
    QString dialogs = {};
    QString overlay = {};
    QString palettes = {};
    QString rate = {};
    QString tone = {};
};

// The simulated device a section describes. A value that cannot be read
// keeps the default device's value and is named in problems.
SimulatedCamera DescribeSimulatedCamera(const QString &key, const SimulatedCameraText &text, QStringList &problems);

// The device list in force: the environment variable CALVANE_CAPTURE_DEVICES
// when it is set (even empty), else key Devices of section [Capture] in
// capture.ini in the program's folder, else "system". The simulated device is
// thus offered only where a setting asks for it, never by default, so that a
// desk without a camera cannot save a test picture as a photo.
DeviceSetting ReadDeviceSetting();

// The simulated device of a section of capture.ini in the program's folder.
SimulatedCamera ReadSimulatedCamera(const QString &section);

// The friendly name an emulated device's section of capture.ini names.
QString ReadEmulatedCameraName(const QString &section);

} // namespace capture
