// Feeds arbitrary text to the device setting's parsers: they must neither
// crash nor name a source twice, and a described device must always be one
// the control can drive, whatever the setting holds.

#include "platform/capture/device_setting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const capture::DeviceSetting setting = capture::ParseDeviceSetting(text);
    for (size_t i = 0; i < setting.sources.size(); ++i)
        for (size_t j = i + 1; j < setting.sources.size(); ++j)
            if (setting.sources[i] == setting.sources[j])
                std::abort();
    // Only simulated and emulated devices have a section.
    for (const capture::DeviceSourceName &s : setting.sources)
        if (s.source == capture::DeviceSource::System && !s.section.isEmpty())
            std::abort();

    // The same bytes as a section's eight values, one a line.
    const QStringList lines = text.split(u'\n');
    const auto line = [&](int i) { return i < lines.size() ? lines[i] : QString(); };
    const capture::SimulatedCameraText values{line(0), line(1), line(2), line(3), line(4), line(5), line(6), line(7)};
    QStringList problems;
    const capture::SimulatedCamera camera = capture::DescribeSimulatedCamera("simulated:fuzz", values, problems);
    if (camera.sizes.empty() || camera.framesPerSecond < 1 || camera.framesPerSecond > 120 || camera.toneHz < 0)
        std::abort();
    for (const QSize &s : camera.sizes)
        if (s.width() < 16 || s.height() < 16 || s.width() > 4096 || s.height() > 4096)
            std::abort();
    if (camera.name.isEmpty() || camera.version.isEmpty())
        std::abort();
    return 0;
}
