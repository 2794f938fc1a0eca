/*
 * Checks both forms of Guarded, the one that returns a value and the one for callbacks, with
 * bodies that throw and bodies that return. A trace sink collects the lines written meanwhile, so
 * the result and the trace are checked together.
 */
#include "camera/common/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rvcam::common {
namespace {

// What an export's or a callback's body throws never leaves it: the export
// answers its failure value, the callback returns, and the trace says why.
TEST(GuardedTest, AThrowingBodyGivesTheFailureAndItsReasonInTheTrace)
{
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be taken out again before the
    // test returns.
    SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
    const struct {
        const char *name;
        void (*body)();
        const char *traced;
    } cases[] = {
        {"std::exception", [] { throw std::runtime_error("no memory card"); }, "Test: failed: no memory card\n"},
        {"anything else", [] { throw 42; }, "Test: failed\n"},
    };
    for (const auto &c : cases) {
        lines.clear();
        // The body would return 0 if it got past the throw, so -1 can only be the failure value.
        EXPECT_EQ(Guarded(-1,
                          [&] {
                              c.body();
                              return 0;
                          }),
                  -1)
            << c.name;
        bool after = false;
        Guarded([&] {
            c.body();
            after = true;
        });
        EXPECT_FALSE(after) << c.name;
        // One line from each of the two calls: the callback form passes through the other form and
        // must not trace a second time.
        EXPECT_EQ(lines, (std::vector<std::string>{c.traced, c.traced})) << c.name;
    }
    SetTraceSink(nullptr);
}

TEST(GuardedTest, ABodyThatReturnsGivesItsValueAndTracesNothing)
{
    std::vector<std::string> lines;
    SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
    // 7 differs from the failure value, so the body's own result must have been passed through.
    EXPECT_EQ(Guarded(-1, [] { return 7; }), 7);
    bool ran = false;
    Guarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(lines.empty());
    SetTraceSink(nullptr);
}

} // namespace
} // namespace rvcam::common
