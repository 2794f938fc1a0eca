#pragma once

// Points the mapper at this camera: the capture interface path of the
// camera's loaded device, written as the mapper key's DevicePath through
// the HAL service driver.

#include <optional>
#include <string>

#include "device_services.h"

namespace vfw {

constexpr const char *mapperKey = "System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";
constexpr const char *devicePathValue = "DevicePath";

// The first capture interface of the first loaded device holding the
// camera's hardware id; none when there is no such device.
std::optional<std::string> CaptureInterfacePath(DeviceServices &services);

// TRUE only when the path was found and the service opened the key and set
// the value.
bool WriteDevicePath(DeviceServices &services);

} // namespace vfw
