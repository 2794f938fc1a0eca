#pragma once

// The platform's plain type names as the camera's user-mode code spells
// them, on top of the ones the kernel emulation declares (one platform, one
// set of names: code may include both layers).

#include <cstddef>
#include <cstdint>

#include "platform/kernel/types.h"

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using HRESULT = int32_t;
using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using LRESULT = intptr_t;

using LPVOID = void *;
using LPCVOID = const void *;
using LPSTR = char *;
using LPCSTR = const char *;
using LPBYTE = BYTE *;
using LPDWORD = DWORD *;
using LPLONG = LONG *;

using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HWND = struct HWND__ *;
using HINSTANCE = struct HINSTANCE__ *;
using HMODULE = HINSTANCE;
// A generic function pointer: callers cast it to the export's own type
// (the one function type compilers let every other cast to and from).
using FARPROC = void (*)();

constexpr UINT MAX_PATH = 260;

// The handle value the platform's file and search calls fail with.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
