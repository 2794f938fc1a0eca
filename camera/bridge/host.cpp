#include "host.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "common/device_list.h"
#include "win32/global_memory.h"

namespace rvcamif {

namespace {

std::mutex listLock;
DeviceList replacement;

} // namespace

void *allocateRecord(size_t bytes)
{
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, bytes);
    if (block == nullptr)
        return nullptr;
    void *record = win32::GlobalLock(block);
    if (record == nullptr)
        win32::GlobalFree(block);
    return record;
}

void freeRecord(void *record)
{
    HGLOBAL block = win32::GlobalHandle(record);
    win32::GlobalUnlock(block);
    win32::GlobalFree(block);
}

long listImageDevices(char *buffer, size_t size)
{
    DeviceList list;
    {
        const std::lock_guard lock(listLock);
        list = replacement;
    }
    if (list)
        return list(buffer, size);
    return rvcam::common::ListImageDeviceDescriptions(buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
}

void setDeviceList(DeviceList list)
{
    const std::lock_guard lock(listLock);
    replacement = std::move(list);
}

bool hardwareKeyPresent(const char *) { return false; }

} // namespace rvcamif
