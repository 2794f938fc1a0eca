#pragma once

#include "capture/device_catalog.h"

#include "kernel/objects.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace usb {
class Device;
}

namespace capture {

// The camera driver of the emulated camera stack: the program that links a
// video minidriver hands it over once, so that this layer depends on no
// driver. The emulation (an emulated machine on the real-time clock with the
// USB bus, the camera plugged in and the driver loaded for it) starts with
// the first emulated device that connects and ends with the last one.
struct EmulatedCameraDriver {
    std::string service = {};           // the driver's service name
    PDRIVER_INITIALIZE entry = nullptr; // its entry, linked into the program
    // Without an entry: the shared library the machine loads it from.
    std::filesystem::path library = {};
    std::string friendlyName = {}; // the name its installation gives the camera
    // The USB camera plugged in for it; none: the simulated camera as it is.
    std::function<std::unique_ptr<usb::Device>()> camera = {};
};

// Makes the driver the one the emulation loads from its next start on.
void InstallEmulatedCameraDriver(EmulatedCameraDriver driver);

// The emulated camera of that friendly name (empty: the installed driver's
// own), which connects through the capture host: the capture filter of that
// name, its capture pin opened in RGB24 at the chosen size. None, logged,
// while no driver is installed.
std::optional<DeviceEntry> EmulatedCameraEntry(const QString &friendlyName = {});

namespace testing {

// The installed driver forgotten, for a test that installs its own.
void UninstallEmulatedCameraDriver();

// The emulated camera leaves the USB bus, as an unplugged camera does: its
// device reports itself lost. False when no emulation runs.
bool UnplugEmulatedCamera();

} // namespace testing

} // namespace capture
