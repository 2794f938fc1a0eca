#pragma once

// The shared library that stands for a module, a resource module or a
// driver image: a file "<base>.so", or for some also "lib<base>.so", its
// name matched without regard to case, in the executable's folder and then
// in the folders the caller added.

#include <filesystem>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace win32 {

enum class LibPrefix { No, Allowed };

// Every file that matches base (given in lower case), in search order.
std::vector<std::filesystem::path> LibraryFiles(const std::string &base,
                                                const std::vector<std::filesystem::path> &folders, LibPrefix prefix);
// The first of them that loads (its symbols resolved now, kept local); null
// when none does.
void *OpenLibraryFile(const std::string &base, const std::vector<std::filesystem::path> &folders, LibPrefix prefix);

} // namespace win32

#pragma GCC visibility pop
