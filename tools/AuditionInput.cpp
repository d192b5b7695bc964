/*
 * Builds eight seconds of test signal in one mono buffer and copies it into both channels at the
 * given rate. Eight half-second beats of synthesized drums fill the first half, and an exponential
 * sine sweep overwrites the second.
 */
#include "tools/AuditionInput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

WavFile::Stereo auditionEffectInput(int rate)
{
    std::vector<double> left(static_cast<std::size_t>(8 * rate), 0.0);
    std::uint64_t seed = 12345;
    const auto noise = [&seed]
    {
        // A linear congruential step kept to 31 bits. Dividing by 0x3FFFFFFF and subtracting 1
        // spreads the seed over about -1 to 1.
        seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return static_cast<double>(seed) / 0x3FFFFFFF - 1.0;
    };
    const int beat = rate / 2;
    for (int b = 0; b < 8; ++b)
    {
        const std::size_t s = static_cast<std::size_t>(b * beat);
        if (b % 2 == 0)
        {
            double phase = 0.0;
            for (int k = 0; k < rate / 4; ++k)
            {
                phase += 2 * M_PI * (45 + 120 * std::exp(-k / (0.03 * rate))) / rate;
                left[s + k] += 0.6 * std::sin(phase) * std::exp(-k / (0.09 * rate));
            }
        }
        else
        {
            for (int k = 0; k < rate / 5; ++k)
            {
                const double hit = 0.35 * noise() * std::exp(-k / (0.05 * rate));
                left[s + k] += hit + 0.2 * std::sin(2 * M_PI * 190 * k / rate) * std::exp(-k / (0.03 * rate));
            }
        }
        for (int hat : {0, beat / 2})
            for (int k = 0; k < rate / 20; ++k)
                left[s + hat + k] += 0.12 * noise() * std::exp(-k / (0.008 * rate));
    }
    double phase = 0.0;
    for (int k = 0; k < 4 * rate; ++k)
    {
        // The frequency rises exponentially, from 50 Hz at k = 0 to 50 × 160 = 8000 Hz at k = 4
        // rate. The drums end by 3.8 rate, so plain assignment loses nothing.
        phase += 2 * M_PI * 50 * std::pow(160.0, k / (4.0 * rate)) / rate;
        left[static_cast<std::size_t>(4 * rate + k)] = 0.25 * std::sin(phase);
    }
    WavFile::Stereo input;
    input.left.assign(left.begin(), left.end());
    input.right = input.left;
    input.sampleRate = rate;
    return input;
}
