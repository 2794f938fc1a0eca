#pragma once

// The co-installer protocol: the device installation calls each co-installer
// of a device with an install function code, the device's set and element,
// and a context. A co-installer that answers the first (pre-processing) call
// with ERROR_DI_POSTPROCESSING_REQUIRED is called once more after the
// default action, with PostProcessing set and the result of that action.

#include "platform/devices/device_sets.h"

#pragma GCC visibility push(default)

namespace win32 {

using DI_FUNCTION = UINT;

constexpr DI_FUNCTION DIF_SELECTDEVICE = 0x01;
constexpr DI_FUNCTION DIF_INSTALLDEVICE = 0x02;
constexpr DI_FUNCTION DIF_DESTROYPRIVATEDATA = 0x0C;
constexpr DI_FUNCTION DIF_REGISTER_COINSTALLERS = 0x22;
constexpr DI_FUNCTION DIF_INSTALLINTERFACES = 0x20;

constexpr DWORD ERROR_DI_POSTPROCESSING_REQUIRED = 0xE0000226;

// Set on the device node while the device waits for the next start of the
// system to run its new driver.

struct COINSTALLER_CONTEXT_DATA {
    BOOL PostProcessing;
    DWORD InstallResult;
    LPVOID PrivateData;
};

using CoInstallerProc = DWORD (*)(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA *device,
                                  COINSTALLER_CONTEXT_DATA *context);

// Writes a text property of the device: SPDRP_DEVICEDESC or
// SPDRP_FRIENDLYNAME, in the ANSI code page (size counts the terminator).
// ERROR_INVALID_PARAMETER for any other property, ERROR_INVALID_DATA when
// the device's keys are gone.
BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA *device, DWORD property, const BYTE *buffer,
                                       DWORD size);

} // namespace win32

#pragma GCC visibility pop
