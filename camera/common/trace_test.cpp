/*
 * Captures trace lines through a sink to check their prefix, truncation and discarding.
 */
#include "camera/common/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rvcam::common {
namespace {

TEST(TraceTest, LinesCarryTheComponentsPrefixAndStayWithinTheirLength)
{
    std::vector<std::string> lines;
    SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
    DebugTrace("open %d of %s", 2, "cameras");
    // Six prefix characters, 248 of the x's and the line feed make 255.
    DebugTrace("%s", std::string(400, 'x').c_str());
    // The sink refers to the local vector and must not outlive it.
    SetTraceSink(nullptr);
    DebugTrace("discarded");

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Test: open 2 of cameras\n");
    EXPECT_EQ(lines[1].size(), MaxTraceLine);
    EXPECT_EQ(lines[1].substr(0, 7), "Test: x");
    EXPECT_EQ(lines[1].back(), '\n');
}

} // namespace
} // namespace rvcam::common
