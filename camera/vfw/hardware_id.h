#pragma once

// The camera's hardware id and the two checks on what the device
// installation services hand back: a hardware-id list (entries ended by a
// zero byte, the list by an empty entry) and the HAL service's name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vfw {

constexpr std::string_view cameraHardwareId = "USB\\VID_F1C7&PID_401A";

// ASCII letters compare without regard to case, as the platform's ids do.
bool SameWithoutCase(std::string_view a, std::string_view b);

// Whether an entry of the list, or a comma-separated part of an entry,
// is the id, without regard to case. Nothing past the bytes given is read,
// and a list whose last entry has no terminator ends with the bytes.
bool HardwareIdListHolds(std::span<const uint8_t> list, std::string_view id);

// The service's device name from the value's bytes (up to its first zero
// byte), when it is a plain name: printable, no path separator, colon or
// wildcard, and not "." or "..". Anything else would let the value steer
// the open to another device or file.
std::optional<std::string> PlainServiceName(std::span<const uint8_t> value);

} // namespace vfw
