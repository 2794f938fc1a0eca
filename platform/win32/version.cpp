/*
 * Builds both version queries from one process-wide record, which is copied under a lock so that a
 * query's fields all come from the same setting.
 */
#include "platform/win32/version.h"

#include <cstring>
#include <mutex>

#include "platform/win32/last_error.h"

namespace win32 {

namespace {

std::mutex mutex;
OsVersion current;

} // namespace

void SetOsVersion(const OsVersion &version)
{
    const std::lock_guard lock(mutex);
    current = version;
}

OsVersion CurrentOsVersion()
{
    const std::lock_guard lock(mutex);
    return current;
}

DWORD GetVersion()
{
    const OsVersion v = CurrentOsVersion();
    // Fifteen bits of the build are kept, as the top bit marks the 9x family: for 4.10.1998 the
    // build 0x07CE becomes 0x87CE and the word 0x87CE0A04.
    DWORD high = v.build & 0x7FFF;
    if (v.platform != VER_PLATFORM_WIN32_NT)
        high |= 0x8000;
    return (high << 16) | ((v.minor & 0xFF) << 8) | (v.major & 0xFF);
}

BOOL GetVersionExA(OSVERSIONINFOA *info)
{
    // The caller must fill in the size first; on a mismatch the record is left untouched.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const OsVersion v = CurrentOsVersion();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    // The 9x family keeps its version in the build number's upper word.
    info->dwBuildNumber = v.platform == VER_PLATFORM_WIN32_NT
                              ? v.build
                              : ((v.major << 24) | (v.minor << 16) | (v.build & 0xFFFF));
    info->dwPlatformId = v.platform;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

} // namespace win32
