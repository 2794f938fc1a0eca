/*
 * Produces the MT19937 pseudo-random sequence: the constructor spreads a seed over 624 words,
 * Twist renews them all at once, and Next hands them out one by one after mixing their bits. The
 * same seed gives the same sequence.
 */
#include "idcard/client/mt19937.h"

namespace krd45 {
namespace {

constexpr std::size_t N = 624;
constexpr std::size_t M = 397;
constexpr uint32_t MatrixA = 0x9908b0df;
constexpr uint32_t UpperMask = 0x80000000;
constexpr uint32_t LowerMask = 0x7fffffff;

} // namespace

// Starting the index at N makes the first Next call Twist before it reads a word.
Mt19937::Mt19937(uint32_t seed) : index_(N)
{
    for (uint32_t &word : state_) {
        // The high half comes from one step of the seed and the low half from the next.
        word = seed & 0xffff0000;
        seed = 69069 * seed + 1;
        word |= (seed & 0xffff0000) >> 16;
        seed = 69069 * seed + 1;
    }
}

void Mt19937::Twist()
{
    for (std::size_t k = 0; k < N; ++k) {
        const uint32_t y = (state_[k] & UpperMask) | (state_[(k + 1) % N] & LowerMask);
        // Works in place: from k = 227 on, (k + M) % N wraps round to words already renewed in
        // this pass, so the loop must run upwards.
        state_[k] = state_[(k + M) % N] ^ (y >> 1) ^ ((y & 1) ? MatrixA : 0);
    }
    index_ = 0;
}

uint32_t Mt19937::Next()
{
    if (index_ >= N)
        Twist();
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680;
    y ^= (y << 15) & 0xefc60000;
    y ^= y >> 18;
    return y;
}

} // namespace krd45
