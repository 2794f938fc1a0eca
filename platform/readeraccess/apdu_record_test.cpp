/*
 * Checks both directions of the conversion between record and bytes. The encoding table varies
 * only Lc and Le over a fixed header and data, so each row's hex shows which optional parts were
 * written. The second test feeds two answers into one record, so values left from the first would
 * show.
 */
#include "platform/readeraccess/apdu_record.h"

#include <gtest/gtest.h>

namespace qrt {
namespace {

struct EncodeCase {
    const char *name;
    int32_t lc;
    int32_t le;
    const char *expected; // hex, or "" when refused
};

// Found by GoogleTest through the argument's namespace; failures then print the row's name.
void PrintTo(const EncodeCase &c, std::ostream *os) { *os << c.name; }

class EncodeCommand : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCommand, ShortCases)
{
    ApduRecord r{};
    r.CLA = 0x80;
    r.INS = 0x82;
    r.P1 = 0x01;
    r.P2 = 0x02;
    r.Lc = GetParam().lc;
    r.Le = GetParam().le;
    // Two bytes are enough, since no accepted row has Lc above 2.
    r.Data[0] = 0xAA;
    r.Data[1] = 0xBB;
    const auto raw = EncodeApdu(r);
    if (*GetParam().expected == '\0') {
        EXPECT_FALSE(raw);
        return;
    }
    ASSERT_TRUE(raw);
    EXPECT_EQ(ToHex(*raw), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EncodeCommand,
                         testing::Values(EncodeCase{"HeaderOnly", 0, 0, "80820102"},
                                         EncodeCase{"ExpectedLength", 0, 8, "8082010208"},
                                         EncodeCase{"ExpectedLength256IsZero", 0, 256, "8082010200"},
                                         EncodeCase{"Data", 2, 0, "8082010202AABB"},
                                         EncodeCase{"DataAndExpectedLength", 2, 5, "8082010202AABB05"},
                                         EncodeCase{"DataTooLong", 256, 0, ""}, EncodeCase{"NegativeData", -1, 0, ""},
                                         EncodeCase{"ExpectedTooLong", 0, 257, ""}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(StoreResponse, SplitsDataAndStatusWord)
{
    ApduRecord r{};
    // A stale length, which the answer's own count of 3 must replace.
    r.Le = 200;
    StoreResponse({0x01, 0x02, 0x03, 0x61, 0x10}, r);
    EXPECT_EQ(r.Le, 3);
    EXPECT_EQ(r.SW, 0x6110);
    EXPECT_EQ(r.Response[2], 0x03);
    StoreResponse({0x6A, 0x82}, r);
    EXPECT_EQ(r.Le, 0);
    EXPECT_EQ(r.SW, 0x6A82);
}

} // namespace
} // namespace qrt
