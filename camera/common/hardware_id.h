#pragma once

// The camera's hardware id (its contract's) and the check of a hardware-id list as the
// device installation services hand it back: entries ended by a zero byte,
// the list by an empty entry.

#include <cstdint>
#include <span>
#include <string_view>

#include "camera/contracts/camera_driver.h"

namespace rvcam::common {

// ASCII letters compare without regard to case, as the platform's ids and
// command-line switches do.
bool SameWithoutCase(std::string_view a, std::string_view b);

// Whether an entry of the list, or a comma-separated part of an entry,
// is the id, without regard to case. Nothing past the bytes given is read,
// and a list whose last entry has no terminator ends with the bytes.
bool HardwareIdListHolds(std::span<const uint8_t> list, std::string_view id);

} // namespace rvcam::common
