#pragma once

#include <cstdint>

// The random choices of one instance (noise seeds, random LFO steps, random
// arpeggios and pans). Each instance owns its own, all made with the same
// seed, so that what an instance draws follows from its own calls alone,
// never from what other instances or threads drew. Not shared between
// threads.
class RandomSource
{
public:
    // Same range as rand(): 0..kMax.
    static constexpr int kMax = 0x7FFFFFFF;

    explicit RandomSource(std::uint32_t seed = 0);

    int next();

private:
    std::uint64_t m_state;
};
