// The tests' one pseudo-random source: xorshift32, so that a seed gives the same sequence on
// every platform and every run.
#pragma once

#include <cstdint>

inline std::uint32_t NextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
