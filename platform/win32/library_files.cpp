/*
 * Finds the shared libraries that match a base name and opens the first that loads. LibraryFiles
 * lists the matches folder by folder, starting with the executable's own; OpenLibraryFile tries
 * them in that order, so a file that fails to load gives way to the next.
 */
#include "platform/win32/library_files.h"

#include <dlfcn.h>

namespace win32 {
namespace {

std::string AsciiLower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return text;
}

std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

} // namespace

std::vector<std::filesystem::path> LibraryFiles(const std::string &base,
                                                const std::vector<std::filesystem::path> &folders, LibPrefix prefix)
{
    std::vector<std::filesystem::path> search = {ExecutableFolder()};
    search.insert(search.end(), folders.begin(), folders.end());
    std::vector<std::filesystem::path> found;
    for (const auto &folder : search) {
        std::error_code error;
        // With an error code given, a folder that cannot be opened yields an empty range and is
        // passed over.
        for (const auto &file : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = AsciiLower(file.path().filename().string());
            // Only the file name is lowered, so base must already be.
            if (name == base + ".so" || (prefix == LibPrefix::Allowed && name == "lib" + base + ".so"))
                found.push_back(file.path());
        }
    }
    return found;
}

void *OpenLibraryFile(const std::string &base, const std::vector<std::filesystem::path> &folders, LibPrefix prefix)
{
    for (const auto &file : LibraryFiles(base, folders, prefix)) {
        if (void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
    }
    return nullptr;
}

} // namespace win32
