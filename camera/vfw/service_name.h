#pragma once

// The check on the HAL service's name as the device installation services
// hand it back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vfw {

// The service's device name from the value's bytes (up to its first zero
// byte), when it is a plain name: printable, no path separator, colon or
// wildcard, and not "." or "..". Anything else would let the value steer
// the open to another device or file.
std::optional<std::string> PlainServiceName(std::span<const uint8_t> value);

} // namespace vfw
