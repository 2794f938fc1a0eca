#pragma once

// A device installation as the platform runs it for a new device, from a
// driver package: the package's services are installed, the device's keys
// are made, each co-installer is called for DIF_INSTALLDEVICE before the
// default action (the package's driver-key values and sub-keys, then the
// Plug and Play start of the device) and, when it asks for it, after it;
// then for DIF_DESTROYPRIVATEDATA as the device's set goes away.
//
// The start is the host's: it plugs the device and starts its driver on the
// emulated machine, or tells that the device waits for the next start of the
// system (the device's instance key then holds NeedsRestart = 1). A package
// that asks for a restart is not started at all: it waits the same way.

#include <functional>
#include <string>
#include <vector>

#include "platform/devices/coinstaller.h"
#include "platform/devices/driver_package.h"

#pragma GCC visibility push(default)

namespace devices {

enum class StartOutcome { Started, NeedsRestart, Failed };

struct InstallHooks {
    std::function<StartOutcome(const std::string &instancePath)> start;
};

struct InstallOutcome {
    // NO_ERROR, a co-installer's error, ERROR_MOD_NOT_FOUND or
    // ERROR_PROC_NOT_FOUND for a co-installer that does not load, or
    // ERROR_GEN_FAILURE when the start failed.
    DWORD error = 0;
    std::string driverKey; // store path
    // The co-installer calls in order: "<module> <function> pre|post".
    std::vector<std::string> calls;
};

// The package's kernel driver services installed (one there already is
// kept), for a device that is plugged later, and as the first step of each
// device installation.
void InstallServices(const DriverPackage &package);

InstallOutcome RunDeviceInstall(const DriverPackage &package, const std::string &instancePath,
                                const InstallHooks &hooks);

} // namespace devices

#pragma GCC visibility pop
