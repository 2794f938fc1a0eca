#pragma once

// The service control manager as the camera's installation code uses it:
// services are installed in the registry (Services\<name>: Type, Start,
// ImagePath, DisplayName), opened by name through the manager, started,
// sent the stop control and asked for their state.
//
// A kernel driver service starts by loading its image into the emulated
// machine: the image's file name without folder and extension names a shared
// library ("System32\DRIVERS\RvcamCd.sys" is libRvcamCd.so or RvcamCd.so)
// in the executable's folder or a folder added to the search. Stopping it
// unloads the driver. A user-mode service has no program behind it here: it
// only changes state, so that callers see what they asked for. Running
// services belong to the machine that exists; a new machine starts with
// none running.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/objects.h"
#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

#pragma GCC visibility push(default)

using SC_HANDLE = struct SC_HANDLE__ *;

namespace win32 {

constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD SERVICE_KERNEL_DRIVER = 0x01;
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;

constexpr DWORD SERVICE_BOOT_START = 0;
constexpr DWORD SERVICE_SYSTEM_START = 1;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_DISABLED = 4;

constexpr DWORD SERVICE_ERROR_NORMAL = 1;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_RUNNING = 4;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};

// Null with ERROR_FILE_NOT_FOUND when there is no machine; a machine name
// (another computer) is refused with ERROR_INVALID_NAME.
SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR database, DWORD access);
// ERROR_SERVICE_EXISTS for a name taken; ERROR_ACCESS_DENIED without
// SC_MANAGER_CREATE_SERVICE. Only the arguments kept here are taken.
SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup, LPDWORD tagId,
                         LPCSTR dependencies, LPCSTR serviceStartName, LPCSTR password);
// ERROR_SERVICE_DOES_NOT_EXIST for a name not installed.
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
BOOL CloseServiceHandle(SC_HANDLE handle);

// ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_DISABLED, ERROR_ACCESS_DENIED
// without SERVICE_START; a driver whose image is not found fails with
// ERROR_FILE_NOT_FOUND, one whose entry fails with ERROR_GEN_FAILURE.
BOOL StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR *arguments);
// SERVICE_CONTROL_STOP (needs SERVICE_STOP; ERROR_SERVICE_NOT_ACTIVE when
// stopped) or SERVICE_CONTROL_INTERROGATE; the state after it in status.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS *status);
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS *status);

class ServiceManager {
public:
    static void AddDriverFolder(const std::filesystem::path &folder);
    // The handles open now, and every start of an installed service asked
    // for since the machine began (names as opened, in order, also those
    // refused), for tests.
    static size_t OpenHandles();
    static std::vector<std::string> Starts();
    // The driver of a running kernel service (none when it does not run),
    // for the machine's boot, which hands it the devices installed for it.
    static PDRIVER_OBJECT DriverOf(const std::string &name);
    // The running kernel services; one stopped as SERVICE_CONTROL_STOP does.
    static std::vector<std::string> RunningDrivers();
    static void StopDriver(const std::string &name);
    // The machine is ending: what ran on it is forgotten, even when the next
    // machine takes its address and its registry store.
    static void MachineEnding();
};

} // namespace win32

#pragma GCC visibility pop
