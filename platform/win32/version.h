#pragma once

// The platform's version query. The version answered is a setting of this
// process, so that tests run the camera code's 9x and NT branches on one
// machine; it starts as an NT-family version.

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct OsVersion {
    DWORD platform = VER_PLATFORM_WIN32_NT;
    DWORD major = 5;
    DWORD minor = 1;
    DWORD build = 2600;

    static OsVersion Nt(DWORD major, DWORD minor, DWORD build) { return {VER_PLATFORM_WIN32_NT, major, minor, build}; }
    static OsVersion Windows9x(DWORD major, DWORD minor, DWORD build)
    {
        return {VER_PLATFORM_WIN32_WINDOWS, major, minor, build};
    }
};

void SetOsVersion(const OsVersion &version);
OsVersion CurrentOsVersion();

// The version word: major in the low byte, minor in the next; the upper 16
// bits hold the build, with the top bit set on the 9x family.
DWORD GetVersion();
// FALSE (ERROR_INSUFFICIENT_BUFFER) unless dwOSVersionInfoSize is the
// record's size.
BOOL GetVersionExA(OSVERSIONINFOA *info);

} // namespace win32

#pragma GCC visibility pop
