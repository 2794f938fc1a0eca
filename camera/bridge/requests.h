#pragma once

// The two request records the bridge sends, byte for byte as the camera's
// driver reads them: the standard proc-amp and camera-control request (40
// bytes) and the camera's own set's request (1136 bytes) with its 76-byte
// payload block at 28.

#include <cstddef>

#include "camera/common/custom_property_set.h"
#include "platform/kernel/types.h"

namespace rvcamif {

#pragma pack(push, 1)
struct StandardRequest {
    GUID set;
    ULONG id;
    ULONG requestFlags; // 1 get, 2 set
    LONG value;
    LONG flags; // 1 auto, 2 manual
    uint8_t zero[8];
};

struct CustomPayload {
    LONG value;
    uint8_t unused[8];
    char name[64]; // the registry value's name, NUL-terminated
};

struct CustomRequest {
    GUID set;
    ULONG id;
    ULONG requestFlags;
    uint8_t zero[4];
    CustomPayload payload;
    uint8_t rest[1136 - 104];
};
#pragma pack(pop)

static_assert(sizeof(StandardRequest) == 40);
static_assert(offsetof(StandardRequest, id) == 16 && offsetof(StandardRequest, requestFlags) == 20);
static_assert(offsetof(StandardRequest, value) == 24 && offsetof(StandardRequest, flags) == 28);
static_assert(sizeof(CustomPayload) == 76 && offsetof(CustomPayload, name) == 12);
static_assert(sizeof(CustomRequest) == 1136);
static_assert(offsetof(CustomRequest, payload) == 28);
static_assert(offsetof(CustomRequest, payload) + offsetof(CustomPayload, name) == 40);

constexpr ULONG RequestGet = 1;
constexpr ULONG RequestSet = 2;

// The custom ids the bridge sends.
constexpr ULONG CustomDriverStatus = 0;
constexpr ULONG CustomSnapshotButton = 1;
constexpr ULONG CustomDebug = 2;
constexpr ULONG CustomVideoSource = 3;
constexpr ULONG CustomLightSource = 4;
constexpr ULONG CustomFlicker = 5;
constexpr ULONG CustomRegistry = 15;

using rvcam::common::CustomCameraSet;

} // namespace rvcamif
