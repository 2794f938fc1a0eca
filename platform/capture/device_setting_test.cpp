#include "capture/device_setting.h"

#include <gtest/gtest.h>

namespace capture {
namespace {

TEST(DeviceSetting, ParsesNamesInOrderOnceEach)
{
    using S = DeviceSource;
    struct Case {
        const char *text;
        std::vector<DeviceSource> sources;
        QStringList unknown;
    } cases[] = {
        {"", {}, {}},
        {"  ,; ", {}, {}},
        {"simulated", {S::Simulated}, {}},
        {"SYSTEM", {S::System}, {}},
        {"system,simulated", {S::System, S::Simulated}, {}},
        {" simulated ;\tsystem ", {S::Simulated, S::System}, {}},
        {"simulated simulated system Simulated", {S::Simulated, S::System}, {}},
        {"simulted, system", {S::System}, {"simulted"}},
        {"none", {}, {"none"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const DeviceSetting setting = ParseDeviceSetting(c.text);
        EXPECT_EQ(setting.sources, c.sources);
        EXPECT_EQ(setting.unknown, c.unknown);
    }
}

} // namespace
} // namespace capture
