#pragma once

// The user-mode registry calls on the emulated machine's registry (with no
// machine, every open fails with ERROR_FILE_NOT_FOUND). Keys are reached from the
// predefined HKEY_LOCAL_MACHINE and HKEY_USERS; names compare without
// regard to case. Texts cross these calls in the ANSI code page
// (Windows-1252) and are kept as the store keeps them; a string's bytes are
// kept as given, so a text written without its terminator reads back
// without one. Each call answers with the platform's error number. The
// ledger counts the keys opened and not closed, for tests that end by
// checking each was closed.

#include "platform/kernel/registry_api.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

#pragma GCC visibility push(default)

using HKEY = struct HKEY__ *;
using PHKEY = HKEY *;
using REGSAM = ACCESS_MASK;

namespace win32 {

inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003));
// Known only to Windows 9x, which this registry does not hold: opening
// below it fails as on the NT family.
inline const HKEY HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000006));

// KEY_QUERY_VALUE, KEY_SET_VALUE, KEY_READ and KEY_ALL_ACCESS are the
// kernel's (one platform).
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_WRITE = 0x20006;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The extended (NT-style) calls, with the access asked for.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPVOID security, PHKEY result, LPDWORD disposition);
// The old-style (9x) calls: full access.
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);

// With data null, only the type and the size needed; a size too small gives
// ERROR_MORE_DATA with the size needed and leaves the buffer as it was.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// A key without sub-keys.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

// In the store's name order; ERROR_NO_MORE_ITEMS past the last. Name sizes
// count characters: in, the buffer's size; out, the name's length without
// its terminator (ERROR_MORE_DATA when it does not fit).
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classSize, FILETIME *lastWrite);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize);

class RegistryLedger {
public:
    static size_t OpenKeys();
};

} // namespace win32

#pragma GCC visibility pop
