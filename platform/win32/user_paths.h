#pragma once

// The user-mode path of a host file: the drive whose folder holds it, then
// its names below that folder with backslashes ("C:\TWAIN_32\x.ds"), as a
// module's own file name reads on the platform.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

// None when no drive's folder holds the file.
std::optional<std::string> UserPath(const std::filesystem::path &host);
// The user-mode path of the shared library holding the address (a function
// of it) into buffer: its length, or 0 when it does not fit or lies on no
// drive.
DWORD ModuleFileNameOf(const void *address, LPSTR buffer, DWORD size);

} // namespace win32

#pragma GCC visibility pop
