/*
 * A read takes one value straight from the registry key. A write loads the bridge module, binds
 * four of its functions, opens a handle, selects the camera and sets the value, then resets the
 * handle and frees the module. Nothing is kept between calls, so each write runs the whole
 * sequence by itself.
 */
#include "camera/hwx/camera_values.h"

#include "camera/common/registry_values.h"
#include "camera/contracts/rvcamif.h"
#include "camera/hwx/hwx_param.h"
#include "platform/win32/modules.h"

namespace hwx {

namespace {

constexpr const char *BridgeLibrary = "RvcamIf";

} // namespace

int ReadCameraValue(const char *name) { return rvcam::common::ReadHklmDword(CameraSettingsKey, name); }

bool WriteCameraValue(const char *name, LONG value)
{
    HMODULE bridge = win32::LoadLibraryA(BridgeLibrary);
    if (bridge == nullptr)
        return false;
    namespace bind = rvcamif::exports;
    decltype(&DS2WDM_Init) init = nullptr;
    decltype(&DS2WDM_Reset) reset = nullptr;
    decltype(&DS2WDM_UseCamera) useCamera = nullptr;
    decltype(&DS2WDM_Set_Registry) setRegistry = nullptr;
    win32::Bind(bridge, bind::Init, init);
    win32::Bind(bridge, bind::Reset, reset);
    win32::Bind(bridge, bind::UseCamera, useCamera);
    win32::Bind(bridge, bind::Set_Registry, setRegistry);
    bool written = false;
    // All four pointers are needed before init runs, or a handle could be made with no way to
    // reset it.
    if (init != nullptr && reset != nullptr && useCamera != nullptr && setRegistry != nullptr) {
        if (DS2WDM_HANDLE handle = init()) {
            written = useCamera(handle, rvcamvd::DeviceName, rvcamvd::HardwareKey, 0) == 0 &&
                      setRegistry(handle, name, value) == 0;
            reset(handle);
        }
    }
    win32::FreeLibrary(bridge);
    return written;
}

} // namespace hwx
