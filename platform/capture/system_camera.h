#pragma once

#include "platform/capture/device_catalog.h"

#include <QCameraDevice>
#include <memory>
#include <vector>

namespace capture {

// A device for one camera; its Start fails when the camera is gone.
std::unique_ptr<Device> MakeSystemCamera(const QCameraDevice &camera);

// The machine's cameras as Qt Multimedia lists them now: the name is the
// camera's description, the version the system's identifier of the device
// (e.g. its video device path).
std::vector<DeviceEntry> SystemCameraEntries();

} // namespace capture
