#pragma once

// The installed-device database as the platform's setup leaves it in the
// registry: per device an instance key under Enum (hardware ids,
// description, maker, setup class, driver key), a driver key under the
// setup class, and a key per interface class it offers. A device stays
// installed when it is unplugged; whether it is present is the Plug and
// Play side's (device_sets.h). Hosts and tests install devices with this,
// as setup would.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/registry/store.h"

#pragma GCC visibility push(default)

namespace devices {

// Store paths of the database.
constexpr std::string_view EnumKey = "Machine\\System\\CurrentControlSet\\Enum";
constexpr std::string_view ClassKey = "Machine\\System\\CurrentControlSet\\Control\\Class";
constexpr std::string_view DeviceClassesKey = "Machine\\System\\CurrentControlSet\\Control\\DeviceClasses";

struct DeviceRecord {
    std::string instancePath; // "USB\VID_F1C7&PID_401A\1"
    GUID setupClass{};
    std::string className; // "Image"
    std::vector<std::string> hardwareIds;
    std::string description;
    std::string manufacturer;
    std::string service;
    std::vector<GUID> interfaceClasses;
};

// The store path of the driver key made ("...\Control\Class\{class}\0000").
std::string InstallDevice(registry::Store &store, const DeviceRecord &device);
// The device's keys, its driver key and its interface keys.
void RemoveDevice(registry::Store &store, const std::string &instancePath);

// "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}" and back; none for other text.
std::string GuidText(const GUID &guid);
std::optional<GUID> ParseGuid(std::string_view text);

// The interface key's name under its class: the instance path with '#' for
// '\', as the interface's link spells it ("##?#USB#VID_...#1#{class}").
std::string InterfaceKeyName(const std::string &instancePath, const GUID &interfaceClass);

} // namespace devices

#pragma GCC visibility pop
