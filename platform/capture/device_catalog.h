#pragma once

#include "platform/capture/device.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace capture {

struct DeviceSourceName;

// A device that can be connected: what the device list shows of it, and how
// to make it. Entries with the same key are the same device, which opens
// once however many controls connect to it.
struct DeviceEntry {
    QString key;
    QString name;
    QString version;
    std::function<std::unique_ptr<Device>()> create;
};

// The devices of the sources named, in their order; cameras as the system
// lists them now, so one plugged in later shows at the next call.
std::vector<DeviceEntry> ListDevices(const std::vector<DeviceSourceName> &sources);

} // namespace capture
