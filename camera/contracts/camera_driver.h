#pragma once

// What RvcamVd and the user-mode camera libraries agree on at run time: the
// camera's own property set with its ids and its record, the record of the
// standard proc-amp and camera-control sets, the settings key the driver
// publishes its state under and the DriverStatus values it writes there.
// The driver serves these requests and writes these values; the bridge, the
// property pages, the wizard, the TWAIN control and the hardware extension
// send and read them. Nothing here belongs to either side.

#include <cstddef>

#include "platform/kernel/types.h"
#include "platform/streaming/ks.h"

namespace rvcamvd {

inline constexpr GUID CustomCameraSet = {0xE76318AC, 0x9EE6, 0x4224, {0xB2, 0x5A, 0x89, 0x93, 0x83, 0xC6, 0x65, 0x5C}};

// Ids of the custom set. The driver's property table serves 5 and above;
// requests for 0 to 4 fail before they reach it, though the bridge sends them.
enum CustomCameraId : ULONG {
    CustomDriverStatus = 0,
    CustomSnapshotButton = 1,
    CustomDebug = 2,
    CustomVideoSource = 3,
    CustomLightSource = 4,
    CustomFlicker = 5,
    CustomAutoExposure = 7,
    CustomAutoWhiteBalance = 8,
    CustomRawSnapshot = 9,
    CustomRegistry = 15,
    CustomVendorRead = 10004,
    CustomVendorWrite = 10005,
    CustomSensorRead = 10006,
    CustomSensorWrite = 10007,
    CustomEepromRead = 10008,
    CustomEepromWrite = 10009,
};

// The DriverStatus value under the settings key; the driver is its only
// writer, its device context holds the same value.
enum DriverStatusValue : ULONG {
    StatusLoaded = 1,
    StatusConfigured = 2,
    StatusReady = 3,
    StatusStreaming = 5,
    StatusStopped = 7,
    StatusRemoved = 8,
};

// The settings key, as user mode names it below HKEY_LOCAL_MACHINE and as
// the registry store names it (without "\Registry\"): one key.
constexpr const char *CameraSettingsKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B\\";
constexpr const char *SettingsKey = "Machine\\SOFTWARE\\Orvanta Tech\\Web Cameras\\RV2040B";

#pragma pack(push, 1)
// The custom set's record, sent as instance and data alike. Property.Flags
// is KSPROPERTY_TYPE_GET or _SET; Name is the registry value's name of the
// registry request, NUL-terminated.
struct CustomCameraProperty {
    KSPROPERTY Property;
    ULONG Unused1;
    LONG Value;
    ULONG Unused2[2];
    char Name[64];
    USHORT Request;
    USHORT ValueWord;
    USHORT Index;
    USHORT Length;
    UCHAR Unused3[1024];
};
static_assert(sizeof(CustomCameraProperty) == 1136);
static_assert(offsetof(CustomCameraProperty, Value) == 28);
static_assert(offsetof(CustomCameraProperty, Name) == 40);
static_assert(offsetof(CustomCameraProperty, Request) == 104);

// The standard sets' value record (proc-amp, camera control); Flags is 1
// auto, 2 manual.
struct ControlProperty {
    KSPROPERTY Property;
    LONG Value;
    ULONG Flags;
    ULONG Capabilities;
    ULONG Unused[1];
};
static_assert(sizeof(ControlProperty) == 40);
static_assert(offsetof(ControlProperty, Value) == 24 && offsetof(ControlProperty, Flags) == 28);
#pragma pack(pop)

} // namespace rvcamvd
