/*
 * Turns drive-letter paths into host paths and answers the questions about system folders.
 * HostPath tidies the path and picks a root, either the current machine's system root or an entry
 * of the drive table, and PathBelow looks up the remainder there. SHGetSpecialFolderPathA goes
 * through HostPath as well, so the application data folder needs C: to be set first. The table is
 * shared between threads and is read and changed under the mutex.
 */
#include "platform/win32/folders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/machine.h"
#include "platform/kernel/system_files.h"
#include "platform/registry/value.h"
#include "platform/win32/version.h"

namespace win32 {

namespace {

constexpr std::string_view WindowsFolder = "C:\\WINDOWS";
constexpr std::string_view AppDataFolder = "C:\\Documents and Settings\\User\\Application Data";

std::mutex mutex;
// Indexed by letter, A at 0; an empty path means the drive is not set.
std::array<std::filesystem::path, 26> drives;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool EqualFolded(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

// Returns a copy, so the path stays valid after the lock is released. The letter must be A to Z in
// either case, as it becomes the index unchecked; HostPath tests it beforehand.
std::filesystem::path DriveFolder(char letter)
{
    const std::lock_guard lock(mutex);
    return drives[Upper(letter) - 'A'];
}

// The folder \SystemRoot names, if the machine has one: the parent of any
// name below it.
std::optional<std::filesystem::path> MachineSystemRoot()
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    if (machine == nullptr)
        return std::nullopt;
    const auto probe = machine->Files().HostPath(u"\\SystemRoot\\_");
    return probe ? std::optional(probe->parent_path()) : std::nullopt;
}

// The rest ("" or "\a\b") below a root folder, through the kernel's
// sandboxed lookup, which serves any root.
std::optional<std::filesystem::path> PathBelow(const std::filesystem::path &root, std::string_view rest)
{
    if (rest.empty())
        return root;
    return kernel::SystemFiles(root).HostPath(u"\\SystemRoot" + registry::ToUtf16(rest));
}

std::string SystemFolder()
{
    const bool nt = CurrentOsVersion().platform == VER_PLATFORM_WIN32_NT;
    return std::string(WindowsFolder) + (nt ? "\\SYSTEM32" : "\\SYSTEM");
}

UINT CopyFolder(const std::string &folder, LPSTR buffer, UINT size)
{
    // The terminator needs room too: for the 10 characters of "C:\WINDOWS" a size of 10 returns 11
    // and writes nothing, while 11 copies and returns 10.
    if (buffer == nullptr || size <= folder.size())
        return static_cast<UINT>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
}

} // namespace

void SetDriveFolder(char letter, const std::filesystem::path &folder)
{
    // Anything but a letter is ignored, which keeps the index within the 26 entries.
    const char u = Upper(letter);
    if (u < 'A' || u > 'Z')
        return;
    const std::lock_guard lock(mutex);
    drives[u - 'A'] = folder;
}

std::optional<std::filesystem::path> HostPath(std::string_view path)
{
    std::string p(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.size() < 2 || p[1] != ':' || Upper(p[0]) < 'A' || Upper(p[0]) > 'Z')
        return std::nullopt;
    std::string_view rest = std::string_view(p).substr(2);
    if (!rest.empty() && rest.front() != '\\')
        return std::nullopt;
    // "C:\" and "C:" both end up with an empty rest, which stands for the root itself.
    while (!rest.empty() && rest.back() == '\\')
        rest.remove_suffix(1);
    const std::string_view windowsRest = WindowsFolder.substr(2);
    // The character after the prefix must be a separator or the end, otherwise "\WINDOWSX" would
    // be taken for the Windows folder.
    if (Upper(p[0]) == 'C' && rest.size() >= windowsRest.size() &&
        EqualFolded(rest.substr(0, windowsRest.size()), windowsRest) &&
        (rest.size() == windowsRest.size() || rest[windowsRest.size()] == '\\')) {
        // Without a system root the path falls through and "WINDOWS" is an ordinary folder on
        // drive C.
        if (const auto root = MachineSystemRoot())
            return PathBelow(*root, rest.substr(windowsRest.size()));
    }
    const std::filesystem::path drive = DriveFolder(p[0]);
    if (drive.empty())
        return std::nullopt;
    return PathBelow(drive, rest);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyFolder(std::string(WindowsFolder), buffer, size); }

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return CopyFolder(SystemFolder(), buffer, size); }

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int folder, BOOL create)
{
    std::string name;
    // The create flag may come inside the number: 0x801A selects the same folder as 0x001A.
    switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA: name = AppDataFolder; break;
    case CSIDL_WINDOWS: name = WindowsFolder; break;
    case CSIDL_SYSTEM: name = SystemFolder(); break;
    default: return FALSE;
    }
    const auto host = HostPath(name);
    if (path == nullptr || !host)
        return FALSE;
    std::error_code error;
    // create_directories returns false when it made nothing, which here means failure because the
    // folder was just found missing.
    if (!std::filesystem::is_directory(*host, error) &&
        (!(create || (folder & CSIDL_FLAG_CREATE)) || !std::filesystem::create_directories(*host, error)))
        return FALSE;
    std::memcpy(path, name.c_str(), name.size() + 1);
    return TRUE;
}

} // namespace win32
