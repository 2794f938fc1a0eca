#include "camera/hwx/camera_values.h"

#include "camera/common/registry_values.h"
#include "camera/hwx/hwx_param.h"
#include "platform/win32/modules.h"

namespace hwx {

namespace {

constexpr const char *BridgeLibrary = "RvcamIf";
constexpr const char *CameraHardwareKey = "VID_F1C7&PID_401A";

using InitFunction = HANDLE (*)();
using ResetFunction = LONG (*)(HANDLE);
using UseCameraFunction = LONG (*)(HANDLE, const char *description, const char *hardwareKey, LONG presenceCheck);
using SetRegistryFunction = LONG (*)(HANDLE, const char *name, LONG value);

template <typename F>
F Entry(HMODULE module, const char *name)
{
    return reinterpret_cast<F>(win32::GetProcAddress(module, name));
}

} // namespace

int ReadCameraValue(const char *name) { return rvcam::common::ReadHklmDword(CameraSettingsKey, name); }

bool WriteCameraValue(const char *name, LONG value)
{
    HMODULE bridge = win32::LoadLibraryA(BridgeLibrary);
    if (bridge == nullptr)
        return false;
    const auto init = Entry<InitFunction>(bridge, "DS2WDM_Init");
    const auto reset = Entry<ResetFunction>(bridge, "DS2WDM_Reset");
    const auto useCamera = Entry<UseCameraFunction>(bridge, "DS2WDM_UseCamera");
    const auto setRegistry = Entry<SetRegistryFunction>(bridge, "DS2WDM_Set_Registry");
    bool written = false;
    if (init != nullptr && reset != nullptr && useCamera != nullptr && setRegistry != nullptr) {
        if (HANDLE handle = init()) {
            written = useCamera(handle, cameraDeviceName, CameraHardwareKey, 0) == 0 &&
                      setRegistry(handle, name, value) == 0;
            reset(handle);
        }
    }
    win32::FreeLibrary(bridge);
    return written;
}

} // namespace hwx
