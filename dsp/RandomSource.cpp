#include "dsp/RandomSource.h"

RandomSource::RandomSource(std::uint32_t seed) : m_state(0x853C49E6748FEA9Bull ^ seed) {}

int RandomSource::next()
{
    // A 64-bit LCG; its top 31 bits are the draw, as its low bits repeat
    // with short periods.
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>(m_state >> 33);
}
