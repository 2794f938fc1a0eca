#pragma once

// The driver's values under the camera's settings key: read straight from
// the machine's registry, written only through the bridge and the driver's
// registry property, one bridge handle a write.

#include "win32/types.h"

namespace hwx {

constexpr const char *cameraSettingsKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B\\";

// The value's first four bytes as a signed number; -1 when key or value is
// missing or holds fewer than four bytes.
LONG ReadCameraValue(const char *name);

// TRUE when the bridge bound the camera and the driver took the write.
bool WriteCameraValue(const char *name, LONG value);

} // namespace hwx
