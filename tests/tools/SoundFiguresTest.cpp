// The figures the voicing test compares takes by, on sounds whose answer is
// known: a hit counts by its loudest moment, tone does not follow level, and
// movement is told apart from a steady note.

#include "tools/SoundFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// A tone of 440 Hz for seconds, its pitch swinging by cents at 6 Hz and each
// sample passed through shape.
template <typename Shape>
std::vector<float> tone(double seconds, double amplitude, double cents, Shape shape)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    double phase = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        phase += 2.0 * M_PI * 440.0 * std::pow(2.0, cents * std::sin(2.0 * M_PI * 6.0 * t) / 1200.0) / kRate;
        samples[i] = static_cast<float>(shape(amplitude * std::sin(phase)));
    }
    return samples;
}

double clean(double x)
{
    return x;
}

double clipped(double x)
{
    return std::clamp(x, -0.3, 0.3);
}
} // namespace

TEST(SoundFigures, LoudnessIsTheLoudestShortWindow)
{
    std::vector<float> hit(static_cast<std::size_t>(4.0 * kRate), 0.0f);
    const std::vector<float> burst = tone(0.3, 0.5, 0.0, clean);
    std::copy(burst.begin(), burst.end(), hit.begin() + static_cast<std::ptrdiff_t>(kRate));
    const SoundFigures figures(hit, hit, kRate);
    EXPECT_NEAR(figures.loudnessDb(0.0, 4.0), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
    EXPECT_LT(figures.rmsDb(0.0, 4.0), figures.loudnessDb(0.0, 4.0) - 10.0);
}

TEST(SoundFigures, ToneFollowsTheShapeOfTheSoundNotItsLevel)
{
    const std::vector<float> soft = tone(1.0, 0.1, 0.0, clean);
    const std::vector<float> loud = tone(1.0, 0.8, 0.0, clean);
    const std::vector<float> driven = tone(1.0, 0.8, 0.0, clipped);
    const SoundFigures::Tone a = SoundFigures(soft, soft, kRate).tone(0.0, 1.0);
    const SoundFigures::Tone b = SoundFigures(loud, loud, kRate).tone(0.0, 1.0);
    const SoundFigures::Tone c = SoundFigures(driven, driven, kRate).tone(0.0, 1.0);
    EXPECT_NEAR(a.centroidHz, 440.0, 5.0);
    EXPECT_NEAR(b.centroidHz, a.centroidHz, 1.0);
    EXPECT_NEAR(b.overtonesDb, a.overtonesDb, 0.5);
    EXPECT_GT(c.overtonesDb, b.overtonesDb + 20.0);
    EXPECT_GT(c.centroidHz, b.centroidHz * 1.1);
}

TEST(SoundFigures, VibratoMovesThePitchAndNotTheLevel)
{
    const std::vector<float> steady = tone(2.0, 0.5, 0.0, clean);
    const std::vector<float> vibrato = tone(2.0, 0.5, 30.0, clean);
    const SoundFigures::Movement still = SoundFigures(steady, steady, kRate).movement(0.0, 2.0);
    const SoundFigures::Movement moving = SoundFigures(vibrato, vibrato, kRate).movement(0.0, 2.0);
    EXPECT_LT(still.pitchCents, 1.0);
    // A sine swing of 30 cents strays 30 / sqrt(2) from its middle.
    EXPECT_NEAR(moving.pitchCents, 21.0, 5.0);
    EXPECT_LT(moving.levelDb, 0.5);
}
