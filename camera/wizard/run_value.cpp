/*
 * Writes and removes the registry value that starts the program at logon. The value's name and
 * data are both derived from the program's path, so SetRunValue and DeleteRunValue must be given
 * the same file name to reach the same value.
 */
#include "camera/wizard/run_value.h"

#include "platform/win32/modules.h"
#include "platform/win32/registry.h"

namespace wizard {

namespace {

// Opened with the access the value's writer and remover both need.
HKEY OpenRunKey()
{
    HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, RunKey, 0, KEY_READ | win32::KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                             &key) != win32::ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

std::string RunValueName(const std::string &programPath)
{
    // Both kinds of slash count: "C:\Cam\RvcamCf.exe" gives "RvcamCf.exe Config", and a path
    // without a slash is used whole.
    const size_t slash = programPath.find_last_of("\\/");
    return programPath.substr(slash == std::string::npos ? 0 : slash + 1) + " Config";
}

std::string RunValueData(const std::string &programPath, int device)
{
    // For device 2 this gives "C:\Cam\RvcamCf.exe" /d:2, with the quotes around the path only.
    return '"' + programPath + "\" /d:" + std::to_string(device);
}

bool SetRunValue(const std::string &programPath, int device)
{
    HKEY key = OpenRunKey();
    if (key == nullptr)
        return false;
    const std::string data = RunValueData(programPath, device);
    // The size counts the terminating null, which REG_SZ data must include.
    const LONG written = win32::RegSetValueExA(key, RunValueName(programPath).c_str(), 0, REG_SZ,
                                               reinterpret_cast<const BYTE *>(data.c_str()),
                                               static_cast<DWORD>(data.size() + 1));
    win32::RegCloseKey(key);
    return written == win32::ERROR_SUCCESS;
}

bool DeleteRunValue(const std::string &programPath)
{
    HKEY key = OpenRunKey();
    if (key == nullptr)
        return false;
    const LONG removed = win32::RegDeleteValueA(key, RunValueName(programPath).c_str());
    win32::RegCloseKey(key);
    return removed == win32::ERROR_SUCCESS;
}

std::string ProgramPath()
{
    char path[MAX_PATH];
    const DWORD length = win32::GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer's size means the path was cut short, so it gives an empty
    // string, as a failure does.
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

} // namespace wizard
