// RVRegApp: the camera maker's application registration. The stand-in
// keeps what it is given under its own key, so that a test or a developer
// sees which application was registered.

#include <cstring>
#include <string>

#include "camera/contracts/installer_plugins.h"
#include "platform/win32/registry.h"

namespace {

constexpr const char *Registrations = "Software\\Orvanta Labs\\Registered Applications";

// A field of the record as text: at most its bytes.
std::string Field(const AppRegistrationRecord *record, int index)
{
    const char *start = record->fields[index];
    return std::string(start, strnlen(start, sizeof record->fields[index]));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int RVRegAppEntryPointEx(const AppRegistrationRecord *record)
{
    if (record == nullptr)
        return 0;
    const std::string name = Field(record, 0);
    if (name.empty() || name.find('\\') != std::string::npos || name == "." || name == "..")
        return 0;
    HKEY key = nullptr;
    if (win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, (std::string(Registrations) + "\\" + name).c_str(), 0,
                               nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != win32::ERROR_SUCCESS)
        return 0;
    const char *values[] = {"Name", "Title", "Program", "Id", "Extra"};
    for (int i = 0; i < 5; ++i) {
        const std::string text = Field(record, i);
        win32::RegSetValueExA(key, values[i], 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    win32::RegCloseKey(key);
    return 1;
}
