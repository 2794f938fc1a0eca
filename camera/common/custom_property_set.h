#pragma once

// The camera's own property set: the driver serves its requests, the bridge
// sends them, and the property server's plug-in takes its identifier as the
// class and interface identifier of the flicker control it adds.

#include "platform/kernel/types.h"

namespace rvcam::common {

inline constexpr GUID CustomCameraSet = {0xE76318AC, 0x9EE6, 0x4224, {0xB2, 0x5A, 0x89, 0x93, 0x83, 0xC6, 0x65, 0x5C}};

} // namespace rvcam::common
