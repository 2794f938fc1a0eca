#include "idcard/client/mt19937.h"

#include <gtest/gtest.h>

namespace krd45 {
namespace {

// The reference program of 1997 seeds with one plain step a word
// (mt[i] = 69069 * mt[i-1]); its published outputs for 4357 check the twist
// and the tempering apart from the seeding.
TEST(Mt19937, MatchesThePublishedOutputsFromThePlainSeedState)
{
    std::array<uint32_t, 624> state;
    state[0] = 4357;
    for (std::size_t i = 1; i < state.size(); ++i)
        state[i] = 69069 * state[i - 1];
    Mt19937 generator(state);
    for (uint32_t value : {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u, 4262624192u, 2687398418u,
                           268830360u, 1763988213u, 578848526u})
        EXPECT_EQ(generator.Next(), value);
}

// The 1998 seeding: two steps of seed * 69069 + 1 a word, the high halves of
// both joined.
TEST(Mt19937, SeedsInThe1998Form)
{
    std::array<uint32_t, 624> state;
    uint32_t seed = 4357;
    for (uint32_t &word : state) {
        const uint32_t high = seed & 0xffff0000;
        seed = 69069 * seed + 1;
        word = high | (seed >> 16);
        seed = 69069 * seed + 1;
    }
    Mt19937 seeded(4357), fromState(state);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(seeded.Next(), fromState.Next()) << "output " << i;
    Mt19937 first(4357);
    EXPECT_EQ(first.Next(), 2867219139u);
    EXPECT_EQ(first.Next(), 1585203162u);
}

} // namespace
} // namespace krd45
