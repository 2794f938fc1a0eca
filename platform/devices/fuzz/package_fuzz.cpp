// Driver package texts as arbitrary bytes: each is refused or gives a
// package whose key paths stay below their key.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/driver_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto package = devices::ParseDriverPackage(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!package)
        return 0;
    for (const auto &path : package->driverSubkeys) {
        size_t start = 0;
        while (start <= path.size()) {
            const size_t end = std::min(path.find('\\', start), path.size());
            const std::string_view part = std::string_view(path).substr(start, end - start);
            if (part.empty() || part == "." || part == "..")
                std::abort();
            start = end + 1;
        }
    }
    if (package->hardwareIds.empty() || package->description.empty())
        std::abort();
    return 0;
}
