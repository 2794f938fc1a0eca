#pragma once

// What the layers that hand out handles of their own (files, searches, device
// sets, services) share about closing one.

#include "platform/win32/last_error.h"

#include <mutex>

namespace win32 {

// Closes a handle of a table kept under a lock: ERROR_INVALID_HANDLE where
// the table does not hold it.
template <class Table>
BOOL CloseHandleIn(std::mutex &mutex, Table &handles, const typename Table::key_type &handle)
{
    const std::lock_guard lock(mutex);
    if (handles.erase(handle) == 0)
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

} // namespace win32
