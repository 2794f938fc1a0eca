/*
 * Keeps the last error per thread, so threads cannot overwrite each other's.
 */
#include "platform/win32/last_error.h"

namespace win32 {

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

} // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

} // namespace win32
