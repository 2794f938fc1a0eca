/*
 * Builds the path of a registry key in a caller's record and reads string values from it;
 * DrvCfgInit has to run before DrvCfgQuery.
 */
#include "idcard/driver/drvcfg.h"

#include "idcard/driver/dbgtrace.h"

namespace {

constexpr PCSTR TraceSource = "drvcfg";

} // namespace

void DrvCfgInit(DrvCfgKey *key, PCUNICODE_STRING registryPath, PCWSTR subkey)
{
    // Path points into the same record, so a copied DrvCfgKey would still refer to the original's
    // buffer.
    key->Path.Buffer = key->Buffer;
    key->Path.Length = 0;
    // Appends may use 510 of the 512 bytes, so the terminator written at the end has index 255 at
    // most.
    key->Path.MaximumLength = sizeof key->Buffer - sizeof(WCHAR);
    key->Buffer[0] = 0;
    DRIVER_ASSERT(NT_SUCCESS(RtlAppendUnicodeStringToString(&key->Path, registryPath)));
    if (subkey != nullptr) {
        DRIVER_ASSERT(NT_SUCCESS(RtlAppendUnicodeToString(&key->Path, u"\\")));
        DRIVER_ASSERT(NT_SUCCESS(RtlAppendUnicodeToString(&key->Path, subkey)));
    }
    key->Buffer[key->Path.Length / sizeof(WCHAR)] = 0;
}

NTSTATUS DrvCfgQuery(DrvCfgKey *key, PCWSTR valueName, PUNICODE_STRING value)
{
    RTL_QUERY_REGISTRY_TABLE table[2] = {};
    table[0].Flags = RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED | RTL_QUERY_REGISTRY_TYPECHECK;
    table[0].Name = const_cast<PWSTR>(valueName);
    table[0].EntryContext = value;
    // A value of another type is refused, not written over the string.
    table[0].DefaultType = REG_SZ << RTL_QUERY_REGISTRY_TYPECHECK_SHIFT | REG_NONE;
    return RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE, key->Buffer, table, nullptr, nullptr);
}
