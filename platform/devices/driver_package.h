#pragma once

// A driver package as our simulated installation reads it: a small text of
// our own in the manner of a setup information file. Sections in brackets,
// one "name=value" (or, in [DriverSubkeys], one key path) a line, ';' starts
// a comment line:
//
//   [Version]       Class, ClassGuid
//   [Device]        HardwareId (one or more), Description, Manufacturer,
//                   Service (the function driver), Interface (class guids,
//                   zero or more), CoInstaller ("Module.dll,Entry", zero or more),
//                   Restart ("yes" when the driver's files are in use, so the
//                   device starts only at the next start of the system)
//   [Services]      name=image of each kernel driver service it installs
//   [DriverKey]     values for the device's driver key: text, or
//                   "dword:<decimal>" for a 32-bit value
//   [DriverSubkeys] sub-keys made below the driver key ("Events\LaunchApp")
//   [MachineKeys]   keys made below HKEY_LOCAL_MACHINE (a driver's settings)
//   [SystemFolders] folders made below the system root (a driver's files),
//                   parts separated by '\'; no '/' or ':'
//   (one path a line in each of the last three)
//
// The text comes from a file beside the installer, so it is checked: an
// unknown section or name, a bad guid or number, a name that could leave its
// key ("..", an empty part), a line over 1024 bytes or a missing Class,
// ClassGuid, HardwareId or Description refuses the whole package.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace devices {

struct PackageValue {
    std::string name;
    bool isDword = false;
    std::string text;
    uint32_t number = 0;
};

struct CoInstallerEntry {
    std::string module;
    std::string entry;
};

struct DriverPackage {
    std::string className;
    GUID classGuid{};
    std::vector<std::string> hardwareIds;
    std::string description;
    std::string manufacturer;
    std::string service;
    std::vector<GUID> interfaces;
    std::vector<CoInstallerEntry> coInstallers;
    bool restart = false;
    std::vector<std::pair<std::string, std::string>> services; // name, image
    std::vector<PackageValue> driverValues;
    std::vector<std::string> driverSubkeys;
    std::vector<std::string> machineKeys;
    std::vector<std::string> systemFolders;
};

struct PackageError {
    int line = 0; // from 1; 0 for what is missing at the end
    std::string reason;
};

// The package, or none with the first error.
std::optional<DriverPackage> ParseDriverPackage(std::string_view text, PackageError *error = nullptr);

} // namespace devices

#pragma GCC visibility pop
