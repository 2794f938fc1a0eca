// Any command line, its arguments split at NUL bytes: options or a reason,
// never a fault nor an exception.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/camera-outside/rvdrvins/driver_installer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    rvdrvins::Options options;
    std::string reason;
    if (!rvdrvins::ParseOptions(arguments, options, reason) && reason.empty())
        __builtin_trap();
    return 0;
}
