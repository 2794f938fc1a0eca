/*
 * Looks through the installed imaging devices for one with a given hardware id and reads its names
 * from its driver key. Devices that are present are searched first, and all installed ones only
 * when that finds nothing.
 */
#include "camera/wizard/camera_search.h"

#include <cstring>

#include "camera/common/hardware_id.h"
#include "platform/devices/device_sets.h"

namespace wizard {

namespace {

std::string ReadText(HKEY key, const char *name)
{
    // The size passed is one less than the zeroed buffer, so the text always ends in a null. A
    // value of more than 259 bytes fails the query and reads as empty.
    char text[260] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    if (win32::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) !=
            win32::ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    // Stops at the first null, so the stored terminator, which the size counts, stays out of the
    // string.
    return std::string(text, strnlen(text, size));
}

std::optional<CameraNames> Search(DWORD flags, std::string_view hardwareId)
{
    HDEVINFO set = win32::SetupDiGetClassDevsA(&win32::GUID_DEVCLASS_IMAGE, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<CameraNames> found;
    win32::SP_DEVINFO_DATA device{sizeof(win32::SP_DEVINFO_DATA), {}, 0, 0};
    for (DWORD i = 0; !found && win32::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        BYTE ids[260] = {};
        DWORD type = 0;
        if (!win32::SetupDiGetDeviceRegistryPropertyA(set, &device, win32::SPDRP_HARDWAREID, &type, ids, sizeof ids,
                                                      nullptr) ||
            !rvcam::common::HardwareIdListHolds(ids, hardwareId))
            continue;
        HKEY key = win32::SetupDiOpenDevRegKey(set, &device, win32::DICS_FLAG_GLOBAL, 0, win32::DIREG_DRV, KEY_READ);
        // The match counts even when the driver key cannot be opened; both names are then empty.
        found.emplace();
        if (key != nullptr && key != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) {
            found->product = ReadText(key, "RvProductName");
            found->friendly = ReadText(key, "FriendlyName");
            win32::RegCloseKey(key);
        }
    }
    win32::SetupDiDestroyDeviceInfoList(set);
    return found;
}

} // namespace

std::optional<CameraNames> FindCameraByHardwareId(std::string_view hardwareId)
{
    if (auto present = Search(win32::DIGCF_PRESENT, hardwareId))
        return present;
    return Search(0, hardwareId);
}

} // namespace wizard
