#pragma once

// The basic types of the driver model, as drivers written for the platform
// name them: integer widths of the platform's 32-bit-long model, counted
// strings, doubly linked list entries and class identifiers.

#include <cstddef>
#include <cstdint>

using UCHAR = uint8_t;
using CHAR = char;
using CCHAR = int8_t;
using CSHORT = int16_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using ULONG = uint32_t;
using LONG = int32_t;
using ULONG_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONGLONG = uint64_t;
using LONGLONG = int64_t;
using SIZE_T = size_t;
using BOOLEAN = uint8_t;
using WCHAR = char16_t;
using PVOID = void *;
using HANDLE = void *;
using NTSTATUS = int32_t;
using KIRQL = uint8_t;
using KPRIORITY = LONG;
using ACCESS_MASK = ULONG;
using KPROCESSOR_MODE = CCHAR;

using PUCHAR = UCHAR *;
using PBOOLEAN = BOOLEAN *;
using PCHAR = CHAR *;
using PUSHORT = USHORT *;
using PULONG = ULONG *;
using PLONG = LONG *;
using PWCHAR = WCHAR *;
using PWSTR = WCHAR *;
using PCWSTR = const WCHAR *;
using PSTR = CHAR *;
using PCSTR = const CHAR *;
using PHANDLE = HANDLE *;
using PKIRQL = KIRQL *;

constexpr BOOLEAN TRUE = 1;
constexpr BOOLEAN FALSE = 0;

constexpr KPROCESSOR_MODE KernelMode = 0;
constexpr KPROCESSOR_MODE UserMode = 1;

union LARGE_INTEGER {
    struct {
        ULONG LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER *;

struct UNICODE_STRING {
    USHORT Length;        // bytes, without a terminator
    USHORT MaximumLength; // bytes of Buffer
    PWSTR Buffer;
};
using PUNICODE_STRING = UNICODE_STRING *;
using PCUNICODE_STRING = const UNICODE_STRING *;

struct ANSI_STRING {
    USHORT Length;
    USHORT MaximumLength;
    PCHAR Buffer;
};
using PANSI_STRING = ANSI_STRING *;

struct LIST_ENTRY {
    LIST_ENTRY *Flink;
    LIST_ENTRY *Blink;
};
using PLIST_ENTRY = LIST_ENTRY *;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using LPGUID = GUID *;
using LPCGUID = const GUID *;

inline bool operator==(const GUID &a, const GUID &b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}

struct IO_STATUS_BLOCK {
    NTSTATUS Status;
    ULONG_PTR Information;
};
using PIO_STATUS_BLOCK = IO_STATUS_BLOCK *;

constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }
constexpr bool NT_ERROR(NTSTATUS status) { return static_cast<ULONG>(status) >> 30 == 3; }

// The record that holds a field, from the field's address.
#define CONTAINING_RECORD(address, type, field) \
    (reinterpret_cast<type *>(reinterpret_cast<char *>(address) - offsetof(type, field)))

// Marks an argument the routine's shape requires but this driver ignores.
#define UNREFERENCED_PARAMETER(p) static_cast<void>(p)

namespace kernel {

// A pool tag from its four characters as they appear in memory ("Wdm ").
constexpr ULONG PoolTag(const char (&text)[5])
{
    return static_cast<ULONG>(static_cast<UCHAR>(text[0])) | static_cast<ULONG>(static_cast<UCHAR>(text[1])) << 8 |
           static_cast<ULONG>(static_cast<UCHAR>(text[2])) << 16 |
           static_cast<ULONG>(static_cast<UCHAR>(text[3])) << 24;
}

} // namespace kernel
