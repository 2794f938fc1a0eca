/*
 * Turns a host path into a drive path by comparing it with the folder behind each drive letter,
 * and uses that to name the module that holds an address.
 */
#include "platform/win32/user_paths.h"

#include <cstring>

#include <dlfcn.h>

#include "platform/win32/folders.h"

namespace win32 {

std::optional<std::string> UserPath(const std::filesystem::path &host)
{
    // Lexically, not through links: a module reached by a link in a staged
    // folder lies in that folder.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(host, error).lexically_normal();
    if (error)
        return std::nullopt;
    // Letters are tried in order, so the first drive wins when the folders of two drives both hold
    // the file.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', '\0'};
        const auto folder = HostPath(root);
        if (!folder)
            continue;
        const std::filesystem::path base = std::filesystem::absolute(*folder, error).lexically_normal();
        if (error)
            continue;
        const std::filesystem::path relative = file.lexically_relative(base);
        // A relative path that starts with ".." leads out of the drive's folder, so the file is
        // not below it.
        if (relative.empty() || *relative.begin() == "..")
            continue;
        std::string path = root;
        bool first = true;
        for (const auto &part : relative) {
            // The drive's folder itself gives ".", which leaves the bare root.
            if (part == ".")
                continue;
            if (!first)
                path += '\\';
            path += part.string();
            first = false;
        }
        return path;
    }
    return std::nullopt;
}

DWORD ModuleFileNameOf(const void *address, LPSTR buffer, DWORD size)
{
    Dl_info info{};
    if (!buffer || dladdr(address, &info) == 0 || !info.dli_fname)
        return 0;
    const std::optional<std::string> path = UserPath(info.dli_fname);
    // The length leaves out the ending null, so a path of 10 characters needs a size of at least
    // 11.
    if (!path || path->size() >= size)
        return 0;
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return static_cast<DWORD>(path->size());
}

} // namespace win32
