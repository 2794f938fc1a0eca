#pragma once

#include "capture/device_catalog.h"

#include <vector>

namespace capture {

// The machine's cameras as Qt Multimedia lists them now: the name is the
// camera's description, the version the system's identifier of the device
// (e.g. its video device path).
std::vector<DeviceEntry> SystemCameraEntries();

} // namespace capture
