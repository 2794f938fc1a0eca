/*
 * Gives the bridge its record memory, its list of image devices and its hardware key check, on top
 * of the win32 layer. A record is handed out as a plain pointer and must come back through
 * FreeRecord. The device list comes from the platform unless SetDeviceList has put another in its
 * place, and a mutex guards that replacement.
 */
#include "camera/bridge/host.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "camera/common/device_list.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/registry.h"

namespace rvcamif {

namespace {

std::mutex listLock;
DeviceList replacement;

} // namespace

void *AllocateRecord(size_t bytes)
{
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, bytes);
    if (block == nullptr)
        return nullptr;
    void *record = win32::GlobalLock(block);
    if (record == nullptr)
        win32::GlobalFree(block);
    return record;
}

void FreeRecord(void *record)
{
    // The block's handle is found again from the locked pointer, so callers keep the pointer
    // alone.
    HGLOBAL block = win32::GlobalHandle(record);
    win32::GlobalUnlock(block);
    win32::GlobalFree(block);
}

long ListImageDevices(char *buffer, size_t size)
{
    DeviceList list;
    {
        // The function is copied under the lock and called after it is released, so a slow list
        // blocks nobody and may itself call SetDeviceList.
        const std::lock_guard lock(listLock);
        list = replacement;
    }
    if (list)
        return list(buffer, size);
    return rvcam::common::ListImageDeviceDescriptions(buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
}

void SetDeviceList(DeviceList list)
{
    const std::lock_guard lock(listLock);
    replacement = std::move(list);
}

// True at the first device whose HardWareKey value contains the given text anywhere, not just as a
// whole.
bool HardwareKeyPresent(const char *hardwareKey)
{
    using namespace win32;
    HKEY root = nullptr;
    // Only the 9x family keeps this table; elsewhere the open fails and the
    // device counts as absent.
    if (RegOpenKeyExA(HKEY_DYN_DATA, "Config Manager\\Enum", 0, KEY_READ, &root) != ERROR_SUCCESS)
        return false;
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        char name[261];
        // One byte is held back for the terminator written below.
        DWORD nameSize = sizeof name - 1;
        const LONG r = RegEnumKeyExA(root, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue;
        name[std::min<DWORD>(nameSize, sizeof name - 1)] = 0;
        HKEY device = nullptr;
        if (RegOpenKeyExA(root, name, 0, KEY_READ, &device) != ERROR_SUCCESS)
            continue;
        char key[261] = {};
        DWORD keySize = sizeof key - 1;
        if (RegQueryValueExA(device, "HardWareKey", nullptr, nullptr, reinterpret_cast<BYTE *>(key), &keySize) ==
            ERROR_SUCCESS) {
            key[std::min<DWORD>(keySize, sizeof key - 1)] = 0;
            found = std::strstr(key, hardwareKey) != nullptr;
        }
        RegCloseKey(device);
    }
    RegCloseKey(root);
    return found;
}

} // namespace rvcamif
