#pragma once

// What the camera's installation pieces that load each other by name agree
// on: the co-installer's entry (RvcamPn), which the driver installer calls
// with its messages, and the application registration's entry (RVRegApp),
// which the co-installer calls with the application's record. C linkage,
// plain names; a caller binds them through the table at the end.

#include <cstdint>

#include "platform/win32/modules.h"
#include "platform/win32/types.h"

extern "C" {

// Five NUL-terminated texts of at most 260 bytes each: name, title,
// program, id and extra.
struct AppRegistrationRecord {
    char fields[5][260];
};

// 1 when the application was registered, 0 otherwise.
int RVRegAppEntryPointEx(const AppRegistrationRecord *record);
// The answer to an installer message (below); 0x8000 for one it does not know.
DWORD rvDriverInsEntryPoint(HWND parent, UINT message, void *parameter);

} // extern "C"

static_assert(sizeof(AppRegistrationRecord) == 1300);

namespace installer {

// The driver installer's messages to the co-installer, in the order of an
// installation: the greeting (answered with HelloAnswer), before and after
// the copy, the copy's progress (a DWORD, ProgressDone at its end) and the
// work after the installation.
constexpr UINT Hello = 0x101;
constexpr DWORD HelloAnswer = 0x102;
constexpr UINT PostInstall = 0x106;
constexpr UINT BeforeInstall = 0x108;
constexpr UINT AfterInstall = 0x109;
constexpr UINT Progress = 0x10A;
constexpr DWORD ProgressDone = 0x2000;
constexpr DWORD UnknownMessage = 0x8000;

} // namespace installer

namespace installer::exports {
inline constexpr win32::Export<decltype(RVRegAppEntryPointEx)> RegisterApplication{"RVRegAppEntryPointEx"};
inline constexpr win32::Export<decltype(rvDriverInsEntryPoint)> DriverInstallerEntry{"rvDriverInsEntryPoint"};
} // namespace installer::exports
