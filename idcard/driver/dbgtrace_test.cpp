// The level table from a setting text, and the lines the trace prints.

#include "idcard/driver/dbgtrace.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/kernel/machine.h"

namespace {

// The levels that differ from 0, by area.
std::map<LONG, LONG> LevelsAfter(const char *text)
{
    SetDebugLevels(text);
    std::map<LONG, LONG> set;
    for (LONG area = 0; area < DebugAreaCount; ++area) {
        // Keeping only non-zero levels makes an area that was set by mistake show up as an extra
        // entry in the comparison.
        if (DebugLevels[area] != 0)
            set[area] = DebugLevels[area];
    }
    return set;
}

// Unlike LevelsAfter, this would store zeros for level 0, so the two maps can match only for other
// levels.
std::map<LONG, LONG> All(LONG level)
{
    std::map<LONG, LONG> set;
    for (LONG area = 0; area < DebugAreaCount; ++area)
        set[area] = level;
    return set;
}

TEST(SetDebugLevels, ReplacesTheTableFromTheText)
{
    struct Case {
        const char *text;
        std::map<LONG, LONG> levels;
    };
    // An item without digits counts as area 0 at level 0. That is why "0.3, 5.1" loses its first
    // setting: after the comma, the space is read as an empty item that puts area 0 back to 0.
    const Case cases[] = {
        {"0-99.1", All(1)},
        {"0-99.3", All(3)},
        {"6-7.3,2.2", {{2, 2}, {6, 3}, {7, 3}}},
        {"", {}},
        {"7", {}},
        {"7.2", {{7, 2}}},
        {"98-120.2", {{98, 2}}},
        {"200.2", {{98, 2}}},
        {"7-6.3", {}},
        {"6.3,,7.2", {{6, 3}, {7, 2}}},
        {"0.3, 5.1", {{5, 1}}},
        {"0-99.1;7.3",
         [] {
             auto m = All(1);
             m[7] = 3;
             return m;
         }()},
        {"3.99999999999999999999", {{3, 999999999}}},
        {"99999999999999999999.2", {{98, 2}}},
        {"-5.2", {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"4.", {}},
        {"x", {}},
    };
    // The cases share one table with no reset between them, so a level left over from the case
    // before would fail the next one.
    for (const auto &c : cases)
        EXPECT_EQ(LevelsAfter(c.text), c.levels) << "\"" << c.text << "\"";
}

TEST(DebugPrint, LinesCarryPrefixAreaAndLevelAndAreFiltered)
{
    kernel::Machine machine;
    SetDebugLevels("6-7.3,2.2");
    DebugPrintArea(DebugAreaMXR18Dev, DebugLevelInfo, "entered %d\n", 5);
    DebugPrintArea(DebugAreaUSBDev, DebugLevelInfo, "not printed\n");
    DebugPrintArea(DebugAreaUSBDev, DebugLevelWarning, "failed(0x%X)\n", 0xC0000001u);
    // The setting names only areas 2, 6 and 7, so General stays at 0: Error (1) is dropped here
    // and Always (0) passes below.
    DebugPrintArea(DebugAreaGeneral, DebugLevelError, "not printed either\n");
    DebugPrintArea(DebugAreaGeneral, DebugLevelAlways, "always\n");
    // Even level 0 does not print for an area beyond the table's 99 entries.
    DebugPrintArea(500, DebugLevelAlways, "no such area\n");
    EXPECT_EQ(machine.Trace().Lines(),
              (std::vector<std::string>{"****** MXR Proprietary ****** [MXR18Dev:Info] entered 5",
                                        "****** MXR Proprietary ****** [USBDev:Warning] failed(0xC0000001)",
                                        "****** MXR Proprietary ****** [General:Always] always"}));
}

TEST(DebugPrint, AssertionsPrintAtErrorAndGoOn)
{
    kernel::Machine machine;
    SetDebugLevels(DebugSettingDefault);
    // DRIVER_ASSERT picks up whatever TraceSource is in scope, so the test has to supply one.
    constexpr PCSTR TraceSource = "usbdev";
    DRIVER_ASSERT(1 + 1 == 2);
    // Must stay directly above the failing assertion, whose line number it predicts.
    const int line = __LINE__ + 1;
    DRIVER_ASSERT(1 + 1 == 3);
    EXPECT_EQ(machine.Trace().Lines(),
              std::vector<std::string>{"****** MXR Proprietary ****** [General:Error] Assert failed on usbdev line " +
                                       std::to_string(line)});
    SetDebugLevels("");
    DRIVER_ASSERT(false);
    EXPECT_EQ(machine.Trace().Lines().size(), 1u) << "an empty setting silences assertions";
}

TEST(DebugPrint, ALongLineIsCutAt1023Characters)
{
    kernel::Machine machine;
    SetDebugLevels("0-99.3");
    const std::string text(3000, 'x');
    DebugPrintArea(DebugAreaMXR18Main, DebugLevelInfo, "%s\n", text.c_str());
    DebugPrintBanner("%s\n", text.c_str());
    const auto lines = machine.Trace().Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The 1024-byte buffer gives one byte to the closing zero. The heading counts towards the
    // 1023, while the banner has none and fills its line with text alone.
    EXPECT_EQ(lines[0].size(), 1023u);
    EXPECT_EQ(lines[1].size(), 1023u);
}

} // namespace
