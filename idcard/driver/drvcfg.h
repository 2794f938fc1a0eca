#pragma once

// The driver's one registry setting: string values under the Parameters
// subkey of its service key.

#include "platform/kernel/wdm.h"

struct DrvCfgKey {
    UNICODE_STRING Path;
    WCHAR Buffer[256]; // 512 bytes; the path keeps room for its terminator
};

// The registry path, then, with a subkey, a backslash and the subkey. A path
// that does not fit prints the assertion text and stays as far as it got.
void DrvCfgInit(DrvCfgKey *key, PCUNICODE_STRING registryPath, PCWSTR subkey);
// Reads one string value into the caller's counted string (its buffer);
// a missing value, a value of another type or one longer than the buffer
// fails with the platform's status.
NTSTATUS DrvCfgQuery(DrvCfgKey *key, PCWSTR valueName, PUNICODE_STRING value);
