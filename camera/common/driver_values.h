#pragma once

// What the camera's driver publishes under its settings key, as the
// camera libraries read it: the key below HKEY_LOCAL_MACHINE and the
// DriverStatus values they act on.

namespace rvcam::common {

constexpr const char *CameraSettingsKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B\\";

constexpr int DriverReady = 3;
constexpr int DriverStreaming = 5;
constexpr int DriverStopped = 7;
constexpr int DriverRemoved = 8;

} // namespace rvcam::common
