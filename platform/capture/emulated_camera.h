#pragma once

#include "platform/capture/device_catalog.h"

#include "platform/kernel/objects.h"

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

// The emulated cameras are those setup installed on the process's machine
// (services/process_machine.h), which plugs and starts them at its boot; a
// camera connects through the capture host to the capture filter of its
// friendly name. A test rig may hand over a camera driver of its own
// instead, which is loaded on that machine with its camera plugged in while
// an emulated device is connected; programs hand over none.
struct EmulatedCameraDriver {
    std::string service = {};           // the driver's service name
    PDRIVER_INITIALIZE entry = nullptr; // its entry, linked into the program
    // Without an entry: the shared library the machine loads it from.
    std::filesystem::path library = {};
    std::string friendlyName = {}; // the name its installation gives the camera
    // The USB camera plugged in for it; none: the simulated camera as it is.
    std::function<std::unique_ptr<usb::Device>()> camera = {};
};

// Makes the rig's driver the one the emulation loads from its next start on.
void InstallEmulatedCameraDriver(EmulatedCameraDriver driver);

// The emulated camera of that friendly name (empty: the rig's driver's own),
// which connects through the capture host: the capture filter of that name,
// its capture pin opened in RGB24 at the chosen size. None, logged, while
// the machine has no hardware installed and no rig's driver is handed over.
std::optional<DeviceEntry> EmulatedCameraEntry(const QString &friendlyName = {});

namespace testing {

// The installed driver forgotten, for a test that installs its own.
void UninstallEmulatedCameraDriver();

// The emulated cameras leave the USB bus, as an unplugged camera does: their
// devices report themselves lost. False when no emulation runs.
bool UnplugEmulatedCamera();

} // namespace testing

} // namespace capture
