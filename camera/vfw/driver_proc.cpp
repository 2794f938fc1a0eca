// RvcamVf: the camera's Video for Windows driver. It forwards every message
// to the platform's mapper and, once a load, points the mapper at this
// camera before the mapper sees its first message.

#include "camera/vfw/device_path.h"
#include "camera/vfw/driver_protocol.h"
#include "platform/win32/modules.h"

namespace vfw {

namespace {

constexpr const char *MapperLibrary = "Vfwwdm32.dll";

// The platform serialises driver messages, so the state needs no lock.
struct ModuleState {
    HMODULE mapper = nullptr;
    DriverProcFunction mapperProc = nullptr;
    bool pathWritten = false;
};
ModuleState state;

void UnloadMapper()
{
    if (state.mapper != nullptr)
        win32::FreeLibrary(state.mapper);
    state.mapper = nullptr;
    state.mapperProc = nullptr;
}

bool LoadMapper()
{
    if (state.mapper != nullptr)
        return true;
    state.mapper = win32::LoadLibraryA(MapperLibrary);
    if (state.mapper != nullptr)
        win32::Bind(state.mapper, DriverProcExport, state.mapperProc);
    if (state.mapperProc == nullptr) {
        UnloadMapper();
        return false;
    }
    return true;
}

LRESULT DriverProc(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM parameter1, LPARAM parameter2)
{
    switch (message) {
    case DRV_LOAD:
        if (!LoadMapper())
            return 0;
        if (!state.pathWritten) {
            if (!WriteDevicePath()) {
                UnloadMapper();
                return 0;
            }
            state.pathWritten = true;
        }
        return state.mapperProc(driverId, driver, message, parameter1, parameter2);
    case DRV_FREE:
        if (state.mapperProc != nullptr)
            state.mapperProc(driverId, driver, message, parameter1, parameter2);
        state.pathWritten = false;
        UnloadMapper();
        return 1;
    default:
        if (state.mapperProc == nullptr)
            return DefDriverProc(driverId, driver, message, parameter1, parameter2);
        return state.mapperProc(driverId, driver, message, parameter1, parameter2);
    }
}

} // namespace

} // namespace vfw

// The installable driver's entry. Nothing the mapper or the layers below
// throw may cross it: a fault refuses the message.
extern "C" __attribute__((visibility("default"))) LRESULT DriverProc(DWORD_PTR driverId, HDRVR driver, UINT message,
                                                                     LPARAM parameter1, LPARAM parameter2)
{
    try {
        return vfw::DriverProc(driverId, driver, message, parameter1, parameter2);
    } catch (...) {
        return 0;
    }
}
