/*
 * Checks the text parsing of the device setting without files or environment variables, calling
 * ParseDeviceSetting and DescribeSimulatedCamera directly with literal text. The first test
 * compares lists of sources and unknown words, the second follows one fully filled section, and
 * the third feeds one bad value at a time and compares the result with a default camera.
 */
#include "platform/capture/device_setting.h"

#include <gtest/gtest.h>

namespace capture {
namespace {

TEST(DeviceSetting, ParsesNamesInOrderOnceEach)
{
    const DeviceSourceName Sim{DeviceSource::Simulated, {}}, Sys{DeviceSource::System, {}};
    const DeviceSourceName Bench{DeviceSource::Simulated, "bench"}, Door{DeviceSource::Simulated, "Door"};
    const DeviceSourceName Emu{DeviceSource::Emulated, {}}, Gate{DeviceSource::Emulated, "gate"};
    // Each row pairs a text with the sources and unknown words expected, both in order. A repeated
    // source is expected once, but the rejected "simulated:" twice, as unknown words are not
    // merged.
    struct Case {
        const char *text;
        std::vector<DeviceSourceName> sources;
        QStringList unknown;
    } cases[] = {
        {"", {}, {}},
        {"  ,; ", {}, {}},
        {"simulated", {Sim}, {}},
        {"SYSTEM", {Sys}, {}},
        {"system,simulated", {Sys, Sim}, {}},
        {" simulated ;\tsystem ", {Sim, Sys}, {}},
        {"simulated simulated system Simulated", {Sim, Sys}, {}},
        {"simulted, system", {Sys}, {"simulted"}},
        {"none", {}, {"none"}},
        {"simulated, Simulated:bench simulated:Door simulated:bench", {Sim, Bench, Door}, {}},
        {"simulated: system:x simulated:", {}, {"simulated:", "system:x", "simulated:"}},
        {"Emulated, emulated:gate simulated emulated:gate emulated:", {Emu, Gate, Sim}, {"emulated:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const DeviceSetting setting = ParseDeviceSetting(c.text);
        EXPECT_EQ(setting.sources, c.sources);
        EXPECT_EQ(setting.unknown, c.unknown);
    }
}

TEST(DeviceSetting, DescribesASimulatedDeviceKeyByKey)
{
    SimulatedCameraText text;
    text.name = " Bench Camera ";
    text.version = "2.1";
    // Mixed separators, a capital X and a repeat in one value; 320x240 must come out once, in its
    // first place.
    text.sizes = "320x240, 640X480 320x240";
    text.dialogs = "format display";
    text.overlay = "YES";
    text.palettes = "no";
    text.rate = "25";
    // 0 is the lowest tone accepted, so it must arrive as a value and not be reported as a
    // problem.
    text.tone = "0";
    QStringList problems;
    const SimulatedCamera camera = DescribeSimulatedCamera("simulated:bench", text, problems);
    EXPECT_EQ(problems, QStringList());
    EXPECT_EQ(camera.key, "simulated:bench");
    EXPECT_EQ(camera.name, "Bench Camera");
    EXPECT_EQ(camera.version, "2.1");
    EXPECT_EQ(camera.sizes, (std::vector<QSize>{{320, 240}, {640, 480}}));
    EXPECT_TRUE(camera.capabilities.formatDialog && camera.capabilities.displayDialog);
    EXPECT_FALSE(camera.capabilities.sourceDialog || camera.capabilities.suppliesPalettes);
    EXPECT_TRUE(camera.capabilities.overlay);
    EXPECT_EQ(camera.framesPerSecond, 25);
    EXPECT_EQ(camera.toneHz, 0);
}

TEST(DeviceSetting, AValueThatCannotBeReadKeepsTheDefault)
{
    const SimulatedCamera defaults;
    // Each row sets a single field and leaves the rest empty, so exactly one problem is expected,
    // quoting the whole value. For "640x480 99999x480" the usable first size is dropped with the
    // bad one.
    struct Case {
        const char *what;
        SimulatedCameraText text;
        QString problem;
    } cases[] = {
        {"size without a height", {.sizes = "640x"}, "Sizes \"640x\""},
        {"size too small", {.sizes = "8x8"}, "Sizes \"8x8\""},
        {"size too large", {.sizes = "640x480 99999x480"}, "Sizes \"640x480 99999x480\""},
        {"unknown dialog", {.dialogs = "format colour"}, "Dialogs \"format colour\""},
        {"overlay neither yes nor no", {.overlay = "maybe"}, "Overlay \"maybe\""},
        {"rate 0", {.rate = "0"}, "Rate \"0\""},
        {"rate 121", {.rate = "121"}, "Rate \"121\""},
        {"tone not a number", {.tone = "high"}, "Tone \"high\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList problems;
        const SimulatedCamera camera = DescribeSimulatedCamera("simulated:x", c.text, problems);
        EXPECT_EQ(problems, QStringList{c.problem});
        // Compared for each row, whichever field was bad, so a rejected value is also seen to
        // leave these other fields alone.
        EXPECT_EQ(camera.sizes, defaults.sizes);
        EXPECT_EQ(camera.framesPerSecond, defaults.framesPerSecond);
        EXPECT_EQ(camera.toneHz, defaults.toneHz);
        EXPECT_EQ(camera.capabilities.formatDialog, defaults.capabilities.formatDialog);
        EXPECT_EQ(camera.capabilities.overlay, defaults.capabilities.overlay);
    }
}

} // namespace
} // namespace capture
