#pragma once

// The platform's device installation calls as the camera code uses them:
// sets of devices by setup class (all installed, or present only) or by
// interface class, their registry properties with the ask-size step, their
// device (hardware) and driver keys, their interfaces with their paths and
// keys, and the device node's status.
//
// A device is installed when setup left its keys (devices/installation.h).
// It is present while the Plug and Play manager knows its physical device
// and one of its interfaces is enabled, which the drivers of this system do
// once started: a device without an interface never shows as present.

#include "platform/devices/installation.h"
#include "platform/win32/last_error.h"
#include "platform/win32/registry.h"
#include "platform/win32/types.h"

#pragma GCC visibility push(default)

using HDEVINFO = void *;
using DEVINST = DWORD;
using CONFIGRET = DWORD;

namespace win32 {

// The imaging devices' setup class.
constexpr GUID GUID_DEVCLASS_IMAGE = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

constexpr DWORD DIGCF_DEFAULT = 0x01;
constexpr DWORD DIGCF_PRESENT = 0x02;
constexpr DWORD DIGCF_ALLCLASSES = 0x04;
constexpr DWORD DIGCF_PROFILE = 0x08;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

constexpr DWORD SPDRP_DEVICEDESC = 0x00;
constexpr DWORD SPDRP_HARDWAREID = 0x01;
constexpr DWORD SPDRP_COMPATIBLEIDS = 0x02;
constexpr DWORD SPDRP_SERVICE = 0x04;
constexpr DWORD SPDRP_CLASS = 0x07;
constexpr DWORD SPDRP_CLASSGUID = 0x08;
constexpr DWORD SPDRP_DRIVER = 0x09;
constexpr DWORD SPDRP_MFG = 0x0B;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0C;

constexpr DWORD DICS_FLAG_GLOBAL = 0x01;
constexpr DWORD DIREG_DEV = 0x01;
constexpr DWORD DIREG_DRV = 0x02;

constexpr DWORD SPINT_ACTIVE = 0x01;

constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;

constexpr ULONG DN_DRIVER_LOADED = 0x00000002;
constexpr ULONG DN_STARTED = 0x00000008;
constexpr ULONG DN_NEED_RESTART = 0x00000100;

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    CHAR DevicePath[1];
};

// INVALID_HANDLE_VALUE on failure: no machine, no class without
// DIGCF_ALLCLASSES, or an interface set without a class. An interface set
// holds the enabled interfaces of the class and, without DIGCF_PRESENT,
// after them the ones of installed devices that are not enabled (their
// Flags lack SPINT_ACTIVE).
HDEVINFO SetupDiGetClassDevsA(const GUID *classGuid, LPCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// ERROR_NO_MORE_ITEMS past the last element.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA *device);
// Text properties in the ANSI code page with their terminators, the
// hardware ids as a double-NUL list. FALSE with ERROR_INSUFFICIENT_BUFFER
// (and the size needed) when no or too small a buffer is given, with
// ERROR_INVALID_DATA when the device has no such property.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA *device, DWORD property, LPDWORD type,
                                       LPBYTE buffer, DWORD size, LPDWORD required);
// The device's interfaces of the class (of every element when device is
// null): those the set was made with, and the enabled ones of its devices.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA *device, const GUID *interfaceClass, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA *interfaceData);
// The interface's path; the detail's cbSize must be the record's size.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA *interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A *detail, DWORD size, LPDWORD required,
                                      SP_DEVINFO_DATA *device);
// The device's hardware key (DIREG_DEV) or driver key (DIREG_DRV), opened
// and not made; INVALID_HANDLE_VALUE (as a key) when it is not there.
HKEY SetupDiOpenDevRegKey(HDEVINFO set, SP_DEVINFO_DATA *device, DWORD scope, DWORD profile, DWORD keyType,
                          REGSAM access);
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO set, SP_DEVICE_INTERFACE_DATA *interfaceData, DWORD reserved,
                                      REGSAM access);

// DN_DRIVER_LOADED once a function driver is on the device, DN_STARTED
// while it is present, DN_NEED_RESTART while its installation waits for the
// system to restart; CR_NO_SUCH_DEVNODE when it is not present.
CONFIGRET CM_Get_DevNode_Status(ULONG *status, ULONG *problem, DEVINST device, ULONG flags);

class DeviceSetLedger {
public:
    static size_t OpenSets();
    // The nth SetupDiGetClassDevsA from now (1 = the next) fails.
    static void FailNthSet(size_t nth);
};

} // namespace win32

#pragma GCC visibility pop
