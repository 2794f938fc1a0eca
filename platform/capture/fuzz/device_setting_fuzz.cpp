// Feeds arbitrary text to the device setting parser: it must neither crash
// nor name a source twice, whatever the setting holds.

#include "capture/device_setting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const capture::DeviceSetting setting = capture::ParseDeviceSetting(text);
    auto sources = setting.sources;
    std::sort(sources.begin(), sources.end());
    if (std::adjacent_find(sources.begin(), sources.end()) != sources.end())
        std::abort();
    return 0;
}
