/*
 * Gathers the list in one pass over a device set and copies it out only once its full size is
 * known. Every description is fetched into a fixed-size entry and appended together with its NUL;
 * an element whose fetch fails is skipped. The set is destroyed before the caller's buffer is
 * touched, so no path leaves it open.
 */
#include "camera/common/device_list.h"

#include <cstring>
#include <string>
#include <vector>

namespace rvcam::common {

using namespace win32;

int GetDeviceDescription(HDEVINFO set, SP_DEVINFO_DATA *device, char *text, int size)
{
    if (text == nullptr || size <= 0)
        return 0;
    *text = '\0';
    DWORD required = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_DEVICEDESC, nullptr, nullptr, 0, &required) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return 0;
    // Zero-filled and larger than asked, so a text that grew a little between the two calls can
    // still fit, and strnlen stays inside the block even when the value has no NUL.
    std::vector<BYTE> block(static_cast<size_t>(required) * 2 + 1, 0);
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_DEVICEDESC, nullptr, block.data(),
                                           static_cast<DWORD>(block.size()), nullptr))
        return 0;
    const size_t length = strnlen(reinterpret_cast<const char *>(block.data()), block.size());
    // The NUL counts: 131 characters fit a text of 132 bytes, 132 do not.
    if (length + 1 > static_cast<size_t>(size))
        return 0;
    std::memcpy(text, block.data(), length);
    text[length] = '\0';
    return 1;
}

int ListImageDeviceDescriptions(char *buffer, int bufferSize)
{
    const HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_IMAGE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_PROFILE);
    if (set == INVALID_HANDLE_VALUE)
        return -1;
    std::string list;
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        char text[MaxDeviceDescription];
        if (GetDeviceDescription(set, &device, text, sizeof(text)) && text[0] != '\0')
            list.append(text, std::strlen(text) + 1);
    }
    SetupDiDestroyDeviceInfoList(set);
    list += '\0';
    const int needed = static_cast<int>(list.size());
    if (buffer != nullptr) {
        if (needed <= bufferSize)
            std::memcpy(buffer, list.data(), list.size());
        else if (bufferSize > 0)
            buffer[0] = '\0';
    }
    return needed;
}

} // namespace rvcam::common
