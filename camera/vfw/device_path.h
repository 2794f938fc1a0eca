#pragma once

// Points the mapper at this camera: the capture interface path of the
// camera's loaded device, written as the mapper key's DevicePath through
// the HAL service driver.

#include <optional>
#include <string>

namespace vfw {

constexpr const char *MapperKey = "System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";
constexpr const char *DevicePathValue = "DevicePath";

// The first capture interface of the first present device holding the
// camera's hardware id whose driver is loaded; none when there is none.
std::optional<std::string> CaptureInterfacePath();

// TRUE only when the path was found and the service opened the key and set
// the value.
bool WriteDevicePath();

} // namespace vfw
