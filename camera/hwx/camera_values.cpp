#include "camera_values.h"

#include <cstring>

#include "hwx_param.h"
#include "kernel/machine.h"
#include "registry/views.h"
#include "win32/modules.h"

namespace hwx {

namespace {

constexpr const char *bridgeLibrary = "RvcamIf";
constexpr const char *cameraHardwareKey = "VID_F1C7&PID_401A";

using InitFunction = HANDLE (*)();
using ResetFunction = int (*)(HANDLE);
using UseCameraFunction = int (*)(HANDLE, const char *description, const char *hardwareKey, int presenceCheck);
using SetRegistryFunction = int (*)(HANDLE, const char *name, LONG value);

template <typename F>
F entry(HMODULE module, const char *name)
{
    return reinterpret_cast<F>(win32::GetProcAddress(module, name));
}

} // namespace

// Our user-mode registry calls are not here yet; this reads the machine's
// store through its user view, with the same answer for a missing value.
LONG ReadCameraValue(const char *name)
{
    kernel::Machine *machine = kernel::Machine::currentOrNone();
    if (machine == nullptr)
        return -1;
    const auto value =
        registry::UserView(machine->registry()).value(std::string("HKEY_LOCAL_MACHINE\\") + cameraSettingsKey, name);
    if (!value || value->data.size() < 4)
        return -1;
    LONG number;
    std::memcpy(&number, value->data.data(), sizeof number);
    return number;
}

bool WriteCameraValue(const char *name, LONG value)
{
    HMODULE bridge = win32::LoadLibraryA(bridgeLibrary);
    if (bridge == nullptr)
        return false;
    const auto init = entry<InitFunction>(bridge, "DS2WDM_Init");
    const auto reset = entry<ResetFunction>(bridge, "DS2WDM_Reset");
    const auto useCamera = entry<UseCameraFunction>(bridge, "DS2WDM_UseCamera");
    const auto setRegistry = entry<SetRegistryFunction>(bridge, "DS2WDM_Set_Registry");
    bool written = false;
    if (init != nullptr && reset != nullptr && useCamera != nullptr && setRegistry != nullptr) {
        if (HANDLE handle = init()) {
            written = useCamera(handle, cameraDeviceName, cameraHardwareKey, 0) == 0 &&
                      setRegistry(handle, name, value) == 0;
            reset(handle);
        }
    }
    win32::FreeLibrary(bridge);
    return written;
}

} // namespace hwx
