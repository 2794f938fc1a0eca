#pragma once

// The bridge's exports: one flat interface to the camera's capture filter
// for the settings dialogs, the TWAIN control, the hardware-extension
// plug-in and the video-capture extension. The bridge defines these
// declarations; a program that loads it binds them through the table at the
// end (win32::Bind), so that name and type are written once. Results are 0 for success or a negative code (rvcamif_codes
// below); DS2WDM_UseCamera answers 1 when no device description holds the
// text. A handle belongs to the thread that made it. The library is loaded
// by name; these are its only exported names, plain, with C linkage.

#include <cstdint>
#include <type_traits>

#include "platform/kernel/types.h"
#include "platform/win32/modules.h"

extern "C" {

using DS2WDM_HANDLE = void *;

DS2WDM_HANDLE DS2WDM_Init();
LONG DS2WDM_Reset(DS2WDM_HANDLE handle);
LONG DS2WDM_UseCamera(DS2WDM_HANDLE handle, const char *text, const char *hardwareKey, LONG checkPresence);
LONG DS2WDM_UseCamera2(DS2WDM_HANDLE handle, const char *description, const char *hardwareKey, LONG checkPresence);
LONG DS2WDM_GetVideoProcAmp(DS2WDM_HANDLE handle, ULONG index, LONG *value, LONG *flags);
LONG DS2WDM_SetVideoProcAmp(DS2WDM_HANDLE handle, ULONG index, LONG value, LONG flags);
LONG DS2WDM_GetVideoProcAmpRange(DS2WDM_HANDLE handle, ULONG index, LONG range[5]);
LONG DS2WDM_GetCameraControl(DS2WDM_HANDLE handle, ULONG index, LONG *value, LONG *flags);
LONG DS2WDM_SetCameraControl(DS2WDM_HANDLE handle, ULONG index, LONG value, LONG flags);
LONG DS2WDM_GetCameraControlRange(DS2WDM_HANDLE handle, ULONG index, LONG range[5]);
LONG DS2WDM_Get_DRVSTATUS(DS2WDM_HANDLE handle, LONG *value);
LONG DS2WDM_Get_SNAPSHOTBTN(DS2WDM_HANDLE handle, LONG *value);
LONG DS2WDM_Get_DEBUG(DS2WDM_HANDLE handle, LONG *value);
LONG DS2WDM_Get_VIDEOSOURCE(DS2WDM_HANDLE handle, LONG *value);
LONG DS2WDM_Set_VIDEOSOURCE(DS2WDM_HANDLE handle, LONG value);
LONG DS2WDM_Get_LIGHTSOURCE(DS2WDM_HANDLE handle, LONG *value);
LONG DS2WDM_Set_LIGHTSOURCE(DS2WDM_HANDLE handle, LONG value);
LONG DS2WDM_Get_FLICKER(DS2WDM_HANDLE handle, LONG *value);
LONG DS2WDM_Set_FLICKER(DS2WDM_HANDLE handle, LONG value);
LONG DS2WDM_Get_Registry(DS2WDM_HANDLE handle, const char *name, LONG *value);
LONG DS2WDM_Set_Registry(DS2WDM_HANDLE handle, const char *name, LONG value);
LONG DS2WDM_GetCustomControlGUID(GUID *out);
LONG DS2WDM_SetCustomControlGUID(const GUID *in);

} // extern "C"

namespace rvcamif_codes {
constexpr LONG Ok = 0;
constexpr LONG NoMatch = 1;
constexpr LONG BadArgument = -1;
constexpr LONG NotPresent = -3;
constexpr LONG NoGraphBuilder = -4;
constexpr LONG NoDeviceEnumerator = -5;
constexpr LONG NoDevices = -6;
constexpr LONG NoSuchDevice = -7;
constexpr LONG NoInterface = -8;
constexpr LONG RangeFailed = -9;
constexpr LONG ProcAmpGetFailed = -10;
constexpr LONG ProcAmpSetFailed = -11;
constexpr LONG CameraGetFailed = -12;
constexpr LONG CameraSetFailed = -13;
constexpr LONG CustomGetFailed = -14;
constexpr LONG CustomSetFailed = -15;
} // namespace rvcamif_codes

// The exports by name, each typed by its declaration above.
namespace rvcamif::exports {
template <auto &Function>
using Of = win32::Export<std::remove_reference_t<decltype(Function)>>;
inline constexpr Of<DS2WDM_Init> Init{"DS2WDM_Init"};
inline constexpr Of<DS2WDM_Reset> Reset{"DS2WDM_Reset"};
inline constexpr Of<DS2WDM_UseCamera> UseCamera{"DS2WDM_UseCamera"};
inline constexpr Of<DS2WDM_UseCamera2> UseCamera2{"DS2WDM_UseCamera2"};
inline constexpr Of<DS2WDM_GetVideoProcAmp> GetVideoProcAmp{"DS2WDM_GetVideoProcAmp"};
inline constexpr Of<DS2WDM_SetVideoProcAmp> SetVideoProcAmp{"DS2WDM_SetVideoProcAmp"};
inline constexpr Of<DS2WDM_GetVideoProcAmpRange> GetVideoProcAmpRange{"DS2WDM_GetVideoProcAmpRange"};
inline constexpr Of<DS2WDM_GetCameraControl> GetCameraControl{"DS2WDM_GetCameraControl"};
inline constexpr Of<DS2WDM_SetCameraControl> SetCameraControl{"DS2WDM_SetCameraControl"};
inline constexpr Of<DS2WDM_GetCameraControlRange> GetCameraControlRange{"DS2WDM_GetCameraControlRange"};
inline constexpr Of<DS2WDM_Get_DRVSTATUS> Get_DRVSTATUS{"DS2WDM_Get_DRVSTATUS"};
inline constexpr Of<DS2WDM_Get_SNAPSHOTBTN> Get_SNAPSHOTBTN{"DS2WDM_Get_SNAPSHOTBTN"};
inline constexpr Of<DS2WDM_Get_DEBUG> Get_DEBUG{"DS2WDM_Get_DEBUG"};
inline constexpr Of<DS2WDM_Get_VIDEOSOURCE> Get_VIDEOSOURCE{"DS2WDM_Get_VIDEOSOURCE"};
inline constexpr Of<DS2WDM_Set_VIDEOSOURCE> Set_VIDEOSOURCE{"DS2WDM_Set_VIDEOSOURCE"};
inline constexpr Of<DS2WDM_Get_LIGHTSOURCE> Get_LIGHTSOURCE{"DS2WDM_Get_LIGHTSOURCE"};
inline constexpr Of<DS2WDM_Set_LIGHTSOURCE> Set_LIGHTSOURCE{"DS2WDM_Set_LIGHTSOURCE"};
inline constexpr Of<DS2WDM_Get_FLICKER> Get_FLICKER{"DS2WDM_Get_FLICKER"};
inline constexpr Of<DS2WDM_Set_FLICKER> Set_FLICKER{"DS2WDM_Set_FLICKER"};
inline constexpr Of<DS2WDM_Get_Registry> Get_Registry{"DS2WDM_Get_Registry"};
inline constexpr Of<DS2WDM_Set_Registry> Set_Registry{"DS2WDM_Set_Registry"};
inline constexpr Of<DS2WDM_GetCustomControlGUID> GetCustomControlGUID{"DS2WDM_GetCustomControlGUID"};
inline constexpr Of<DS2WDM_SetCustomControlGUID> SetCustomControlGUID{"DS2WDM_SetCustomControlGUID"};
} // namespace rvcamif::exports
