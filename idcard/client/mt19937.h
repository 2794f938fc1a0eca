#pragma once

#include <array>
#include <cstdint>

namespace krd45 {

// The MT19937 generator in its 1998 reference form: the seeding routine fills
// the state from the seed by the step seed * 69069 + 1, two steps a word.
class Mt19937 {
public:
    explicit Mt19937(uint32_t seed);
    // A generator that starts from the given state words, as after seeding.
    explicit Mt19937(const std::array<uint32_t, 624> &state) : state_(state), index_(state.size()) {}
    uint32_t Next();

private:
    void Twist();

    std::array<uint32_t, 624> state_;
    std::size_t index_;
};

} // namespace krd45
