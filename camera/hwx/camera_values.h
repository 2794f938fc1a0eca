#pragma once

// The driver's values under the camera's settings key: read straight from
// the registry, written only through the bridge and the driver's registry
// property, one bridge handle a write.

#include "camera/contracts/camera_driver.h"
#include "platform/win32/types.h"

namespace hwx {

using rvcamvd::CameraSettingsKey;

// -1 when the value is missing.
int ReadCameraValue(const char *name);

// TRUE when the bridge bound the camera and the driver took the write.
bool WriteCameraValue(const char *name, LONG value);

} // namespace hwx
