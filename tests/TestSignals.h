#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// Signals shared by the DSP tests.
constexpr double kTestPi = 3.14159265358979323846;

// Uniform white noise in [-1, 1), reproducible from its seed.
inline std::vector<float> whiteNoise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = uniform(random);
    return v;
}

// A float's bits, for comparing variants that must agree exactly.
inline std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The second at which two renders (their channels one after the other) at
// `rate` first differ, or -1 where they are the same.
inline double partingSecond(const std::vector<float>& one, const std::vector<float>& other, double rate)
{
    const auto at = std::mismatch(one.begin(), one.end(), other.begin()).first;
    return at == one.end() ? -1.0 : double((at - one.begin()) % (one.size() / 2)) / rate;
}

// The largest magnitude of the samples.
inline float peakOf(const std::vector<float>& samples)
{
    float top = 0.0f;
    for (const float sample : samples)
        top = std::max(top, std::fabs(sample));
    return top;
}
