#pragma once

// The machine's disk as user mode names it. A drive letter maps onto a host
// folder that the host (or a test) sets; the Windows folder "C:\WINDOWS"
// maps onto the emulated machine's system root when it has one, so that a
// file the driver writes under "\SystemRoot\..." is the file user mode reads
// under the Windows folder. Below a root, names match existing ones without
// regard to case (the kernel file services' lookup), and a name that could
// leave the root ("..", ".", a stream colon, an empty name) is refused.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// An empty folder removes the drive.
void SetDriveFolder(char letter, const std::filesystem::path &folder);

// The host path of a full user-mode path ("C:\dir\file", also with '/');
// none for a relative path, a drive that is not set, or an unsafe name.
std::optional<std::filesystem::path> HostPath(std::string_view path);

// Both copy the folder with its terminator and return its length; when the
// buffer is too small they write nothing and return the size it needs,
// terminator included. The system folder is "SYSTEM32" on the NT family and
// "SYSTEM" on 9x (win32/version.h).
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// The folder of a CSIDL_ number into a MAX_PATH buffer. FALSE when the
// folder does not exist (and, with create set, cannot be made) or its
// drive is not set.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int folder, BOOL create);

} // namespace win32

#pragma GCC visibility pop
