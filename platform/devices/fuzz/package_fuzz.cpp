// Driver package texts as arbitrary bytes: each is refused or gives a
// package whose key and folder paths stay below their key or folder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/devices/driver_package.h"

namespace {

void ExpectBelow(std::string_view path, bool folder)
{
    if (folder && path.find_first_of("/:") != std::string_view::npos)
        std::abort();
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            std::abort();
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto package = devices::ParseDriverPackage(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!package)
        return 0;
    for (const auto &path : package->driverSubkeys)
        ExpectBelow(path, false);
    for (const auto &path : package->machineKeys)
        ExpectBelow(path, false);
    for (const auto &path : package->systemFolders)
        ExpectBelow(path, true);
    if (package->hardwareIds.empty() || package->description.empty())
        std::abort();
    return 0;
}
