/*
 * Finds the largest sample magnitude in the first two buffers, with a cheap bitwise test for
 * silence first.
 */
#include "tools/OutputPeak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

double outputPeak(const std::vector<std::vector<float>>& buffers)
{
    std::uint32_t bits = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (float sample : buffers[c])
        {
            std::uint32_t word;
            std::memcpy(&word, &sample, sizeof word);
            bits |= word;
        }
    // With sign bits masked off, all zero means every sample is +0 or −0.
    if ((bits & 0x7FFFFFFFu) == 0)
        return 0.0;
    double peak = 0.0;
    for (std::size_t c = 0; c < 2; ++c)
        for (float sample : buffers[c])
            peak = std::max(peak, std::fabs(static_cast<double>(sample)));
    return peak;
}
