#pragma once

// What RvcamVd and the user-mode camera libraries agree on at run time: the
// camera's hardware id and name, the camera's own property set with its ids
// and its record, the record of the standard proc-amp and camera-control
// sets, the settings key the driver publishes its state under with the names
// of its values and the DriverStatus values it writes there, and the still
// file. The driver serves these requests and writes these values; the
// bridge, the property pages, the wizard, the TWAIN control and the hardware
// extension send and read them. Nothing here belongs to either side. Each
// name is spelled once here; its other forms (the kernel's UTF-16 path, the
// key below HKEY_LOCAL_MACHINE) are made from it.

#include <array>
#include <cstddef>

#include "platform/kernel/types.h"
#include "platform/streaming/ks.h"

namespace rvcamvd {

// Names of this contract joined into one, NUL-terminated; and the same in
// the kernel's UTF-16 after a prefix of its own, as the driver names it (the
// names are ASCII): KernelName(u"\\SystemRoot\\", StillFolder).data() is the
// still folder for the kernel's file calls.
template <size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> Joined(const char (&...parts)[N])
{
    std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
    size_t at = 0;
    const auto append = [&](const char *part, size_t length) {
        for (size_t i = 0; i < length; ++i)
            joined[at++] = part[i];
    };
    (append(parts, N - 1), ...);
    return joined;
}
template <size_t P, size_t... N>
constexpr std::array<char16_t, P + (N + ...) - sizeof...(N)> KernelName(const char16_t (&prefix)[P],
                                                                        const char (&...names)[N])
{
    std::array<char16_t, P + (N + ...) - sizeof...(N)> name{};
    size_t at = 0;
    for (size_t i = 0; i + 1 < P; ++i)
        name[at++] = prefix[i];
    const auto widen = [&](const char *part, size_t length) {
        for (size_t i = 0; i < length; ++i)
            name[at++] = static_cast<char16_t>(part[i]);
    };
    (widen(names, N - 1), ...);
    return name;
}

// The camera's hardware id, and the same without its bus as the libraries
// pass it to the bridge.
inline constexpr char HardwareId[] = "USB\\VID_F1C7&PID_401A";
inline constexpr const char *HardwareKey = HardwareId + sizeof "USB\\" - 1;
// The name the driver gives a camera without one of its own.
inline constexpr char DeviceName[] = "Orvanta WebCam Halo";

// The settings key as user mode names it below HKEY_LOCAL_MACHINE; the
// registry store names it below "Machine\" (SettingsKey), the kernel below
// "\Registry\Machine\" (KernelSettingsKey).
inline constexpr char CameraSettingsKey[] = "Software\\Orvanta Tech\\Web Cameras\\RV2040B";
inline constexpr auto StoreSettingsKey = Joined("Machine\\", CameraSettingsKey);
inline constexpr const char *SettingsKey = StoreSettingsKey.data();
// The values under it that the libraries read: the driver's state (the
// values below) and the flicker mode.
inline constexpr char DriverStatusName[] = "DriverStatus";
inline constexpr char FlickerName[] = "Flicker60";

// The still file: its folder below the system folder (\SystemRoot), its
// name, and its size with the header before the pixels.
inline constexpr char StillFolder[] = "twain_32\\Orvanta\\RV2040B";
inline constexpr char StillName[] = "SnapRaw.dat";
inline constexpr size_t StillFileBytes = 0x4A800;
inline constexpr size_t StillHeaderBytes = 1024;

// The same names as the driver hands them to the kernel.
inline constexpr auto KernelSettingsKey = KernelName(u"\\Registry\\Machine\\", CameraSettingsKey);
inline constexpr auto KernelDriverStatusName = KernelName(u"", DriverStatusName);
inline constexpr auto KernelFlickerName = KernelName(u"", FlickerName);
inline constexpr auto KernelStillFolder = KernelName(u"\\SystemRoot\\", StillFolder);
inline constexpr auto KernelStillFile = KernelName(u"\\SystemRoot\\", StillFolder, "\\", StillName);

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
