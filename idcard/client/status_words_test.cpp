#include "idcard/client/status_words.h"

#include <gtest/gtest.h>

namespace krd45 {
namespace {

struct SwCase {
    uint16_t sw;
    int result;
    const char *message;
};

class StatusWords : public testing::TestWithParam<SwCase> {};

TEST_P(StatusWords, JudgesAsTheTableSays)
{
    const SwCase &c = GetParam();
    const StatusVerdict v = JudgeStatusWord(uint8_t(c.sw >> 8), uint8_t(c.sw));
    EXPECT_EQ(v.result, c.result);
    EXPECT_EQ(v.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusWords,
    testing::Values(
        SwCase{0x9000, 0, ""}, SwCase{0x9012, 0, ""}, SwCase{0x6100, 0, ""}, SwCase{0x61FF, 0, ""},
        SwCase{0x6012, 1, "Null, Reset Time Work Waiting Time"}, SwCase{0x62A5, 2, "Damaged or Invalid Card a5"},
        SwCase{0x62A7, 1, "Damaged or Invalid Card a7"}, SwCase{0x6300, 1, "Authentication Failed"},
        SwCase{0x63C0, 1, "Incorrect Secret Code"}, SwCase{0x63C6, 1, "Incorrect Secret Code"},
        SwCase{0x64A1, 2, "Card Not Inserted"}, SwCase{0x6581, 1, "Write Problem"}, SwCase{0x6700, 1, "Bad Lc"},
        SwCase{0x6982, 1, "Access Condition not Fullfilled"}, SwCase{0x6A82, 1, "File Not Found"},
        SwCase{0x6B00, 1, "Bad P1/P2"}, SwCase{0x6C40, 1, "Wrong Length"}, SwCase{0x6C10, 1, "Buffer Exceeded"},
        SwCase{0x6D00, 1, "Bad Ins"}, SwCase{0x6E00, 1, "Bad Cls"}, SwCase{0x6F00, 1, "General Error"},
        SwCase{0x9100, 1, "Purse Balance Error Insuf / Exceeded"}, SwCase{0x9202, 1, "Write/Memory failure"},
        SwCase{0x960A, 1, "Expecting Data"}, SwCase{0x9615, 1, "Card Blocked"},
        SwCase{0x9814, 1, "No Temporary transaction Key"},
        // Error codes the table does not list still fail, named plainly.
        SwCase{0x6A85, 1, "Unlisted error status word 6A85"}, SwCase{0x63C7, 1, "Unlisted error status word 63C7"},
        SwCase{0x6800, 1, "Unlisted error status word 6800"}, SwCase{0x9699, 1, "Unlisted error status word 9699"},
        // The other access codes fail without a line of their own.
        SwCase{0x9801, 1, ""}, SwCase{0x98FF, 1, ""},
        // Outside the error classes: no error.
        SwCase{0x9F10, 0, ""}, SwCase{0x0000, 0, ""}));

// Every word a card can answer: a result of 0, 1 or 2, a line only with a
// failure, and the access class failing whole.
TEST(StatusWordsAll, EveryWordHasAVerdict)
{
    for (unsigned sw = 0; sw <= 0xFFFF; ++sw) {
        const StatusVerdict v = JudgeStatusWord(uint8_t(sw >> 8), uint8_t(sw));
        ASSERT_TRUE(v.result >= 0 && v.result <= 2) << std::hex << sw;
        if (v.result == 0) {
            ASSERT_TRUE(v.message.empty()) << std::hex << sw;
        }
        if ((sw >> 8) == 0x98) {
            ASSERT_EQ(v.result, 1) << std::hex << sw;
        }
    }
}

} // namespace
} // namespace krd45
