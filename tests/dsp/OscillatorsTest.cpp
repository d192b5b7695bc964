/*
 * Tests the oscillator section in its reference and SSE forms, most of them running the same
 * checks on both: noise output and seeding, pulse width, pitch and phase, phase resets on wave
 * changes, audio input, segment clamping, buffer clearing, and bit-level agreement between the
 * variants. Rig owns one section and its per-voice records. Its constructor sets the rate, block
 * size and buffers, and each render passes one wave change spanning the whole block. The helpers
 * in the anonymous namespace measure rendered blocks: duty cycle, mean and lag-one correlation.
 * The phaseReset words live in the rig, so they carry over from one render to the next unless a
 * test clears them.
 */
#include "TestSignals.h"
#include "dsp/AudioInput.h"
#include "dsp/BasicWaves.h"
#include "dsp/OscillatorsReference.h"
#include "dsp/OscillatorsSse.h"
#include "simd/SystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Pitch value that the tone test expects to sound at 440 Hz. Other tests offset it in steps of
// 65536, for example 7 * 65536 per tick or for oscillator 2.
constexpr int kNote69 = 189 * 65536;

// One oscillator section with its voice records, ready to render.
struct Rig
{
    // Sets the rate on the section and on its mip map separately, then the block size in ticks,
    // and only then assigns the buffers. The cleared-buffer test at the end relies on assigning
    // buffers after a block-size change.
    Rig(std::unique_ptr<OscillatorsFloat> section, int ticks, float rate = 44100.0f)
        : osc(std::move(section)), records(Oscillators::kVoices)
    {
        osc->setSampleRate(rate);
        osc->waveMipMap().setSampleRate(rate);
        osc->setBlockSize(ticks);
        osc->assignVoiceBuffers(records.data());
    }

    // Writes one pitch into every tick of both oscillators for one voice.
    void setPitch(int voice, std::int32_t pitch)
    {
        for (int t = 0; t < osc->ticks(); ++t)
            records[voice].pitch1[t] = records[voice].pitch2[t] = pitch;
    }

    // Same as setPitch, but for pulse width.
    void setPulseWidth(int voice, std::int16_t width)
    {
        for (int t = 0; t < osc->ticks(); ++t)
            records[voice].pulseWidth1[t] = records[voice].pulseWidth2[t] = width;
    }

    // Bit v % 64 of mask word v / 64 selects voice v, which is how the random test reads it back.
    // The single wave change ends at the last tick, so it covers the whole block.
    void render(std::uint64_t low, std::uint64_t high, int osc1Wave, int osc2Wave, int source)
    {
        const std::uint64_t mask[2] = {low, high};
        const WaveChange whole{osc1Wave, osc2Wave, source, osc->ticks()};
        osc->process(mask, &whole, 1, phaseReset);
    }

    // Tests that measure a waveform render once, finish the tables here, then render again, so the
    // measured block comes from finished tables.
    void finishTables()
    {
        while (osc->waveMipMap().rebuildPending())
            osc->waveMipMap().rebuildStep();
    }

    // Copies ticks × kTickSamples floats from the start of one voice buffer, so whole blocks can
    // be compared with vector equality.
    std::vector<float> block(float* audio) const
    {
        return std::vector<float>(audio, audio + osc->ticks() * Oscillators::kTickSamples);
    }

    std::unique_ptr<OscillatorsFloat> osc;
    std::vector<VoiceBuffers> records;
    // Reset bits that process writes, indexed by oscillator and then by 64-voice word. The
    // idle-voice test reads the first oscillator's first word, one bit per voice.
    std::uint64_t phaseReset[2][2] = {};
};

// Returns the SSE section when sse is true, otherwise the reference one.
std::unique_ptr<OscillatorsFloat> variant(bool sse)
{
    if (sse)
        return std::make_unique<OscillatorsSse>();
    return std::make_unique<OscillatorsReference>();
}

// The samples from the first rising zero crossing to the last: whole cycles.
std::vector<float> wholeCycles(const std::vector<float>& samples)
{
    // first stays 0 until a rising crossing is seen, so with no crossing the result is empty. With
    // crossings at 10, 110 and 210, samples 10 through 209 are kept: two whole cycles.
    std::size_t first = 0, last = 0;
    for (std::size_t n = 1; n < samples.size(); ++n)
        if (samples[n - 1] <= 0.0f && samples[n] > 0.0f)
        {
            if (first == 0)
                first = n;
            last = n;
        }
    return std::vector<float>(samples.begin() + first, samples.begin() + last);
}

// For a pulse wave taken over whole cycles, this share of strictly positive samples is the duty
// cycle.
double positiveFraction(const std::vector<float>& samples)
{
    int positive = 0;
    for (float s : samples)
        positive += s > 0.0f;
    return static_cast<double>(positive) / samples.size();
}

double mean(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += s;
    return sum / samples.size();
}

// Correlation of each sample with the next, taken about the mean. It is near zero for white noise
// and positive when neighbouring samples move together.
double lagOneCorrelation(const std::vector<float>& x)
{
    double m = mean(x), num = 0, den = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
    {
        num += (x[i] - m) * (x[i + 1] - m);
        den += (x[i] - m) * (x[i] - m);
    }
    return num / den;
}
}

// From reset, voice 0's white noise must be bit-exact in both variants. Every one of the 128
// samples (2 ticks of 64) must have a magnitude in [0.5, 1).
TEST(Oscillators, WhiteNoiseFromSeedZero)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 2);
        rig.osc->reset();
        rig.render(1, 0, kWaveTriangle, kWaveTriangle, kSourceWhiteNoise);
        const float* noise = rig.records[0].thirdSourceAudio;
        EXPECT_EQ(bitsOf(noise[0]), 0x3F000000u) << sse;
        EXPECT_EQ(bitsOf(noise[1]), 0x3F0D9500u) << sse;
        EXPECT_EQ(bitsOf(noise[2]), 0xBF145F00u) << sse;
        EXPECT_EQ(bitsOf(noise[3]), 0x3F1AAF00u) << sse;
        EXPECT_EQ(bitsOf(noise[4]), 0x3F4B8000u) << sse;
        for (int n = 0; n < 128; ++n)
        {
            EXPECT_GE(std::fabs(noise[n]), 0.5f);
            EXPECT_LT(std::fabs(noise[n]), 1.0f);
        }
    }
}

// Mask 3 renders voices 0 and 1. Before reset they hold different noise seeds; after reset both
// start from the same seed and their blocks match.
TEST(Oscillators, VoicesGetTheirOwnNoiseSeedsUntilReset)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 1);
        rig.render(3, 0, kWaveTriangle, kWaveTriangle, kSourceWhiteNoise);
        EXPECT_NE(rig.block(rig.records[0].thirdSourceAudio), rig.block(rig.records[1].thirdSourceAudio));

        rig.osc->reset();
        rig.render(3, 0, kWaveTriangle, kWaveTriangle, kSourceWhiteNoise);
        EXPECT_EQ(rig.block(rig.records[0].thirdSourceAudio), rig.block(rig.records[1].thirdSourceAudio));
    }
}

// The block is split into segments ending at ticks 1 and 2. Sample 64, the first sample of tick 2,
// must equal the one from a single whole-block render after the same reset.
TEST(Oscillators, NoiseContinuesAcrossBlocks)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 2);
        rig.osc->reset();
        rig.render(1, 0, kWaveTriangle, kWaveTriangle, kSourceWhiteNoise);
        const float second = rig.records[0].thirdSourceAudio[64];
        rig.osc->reset();
        const std::uint64_t mask[2] = {1, 0};
        const WaveChange halves[2] = {{0, 0, kSourceWhiteNoise, 1}, {0, 0, kSourceWhiteNoise, 2}};
        rig.osc->process(mask, halves, 2, rig.phaseReset);
        EXPECT_EQ(rig.records[0].thirdSourceAudio[64], second);
    }
}

// Pitch rises by 7 * 65536 each tick, so skipVoice must follow the per-tick pitches rather than
// one fixed step for the skipped voice to line up with the rendered one.
TEST(Oscillators, AVoiceSkippedThroughTicksTakesUpWhereRenderingWouldHave)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 3);
        // Tables are finished first so that both renders read the same tables.
        rig.finishTables();
        rig.osc->reset();
        // Voice 0 rendered throughout, voice 1 skipped through the first
        // block; the same pitches, and the same noise from reset.
        for (int voice : {0, 1})
            for (int t = 0; t < 3; ++t)
                rig.records[voice].pitch1[t] = rig.records[voice].pitch2[t] = kNote69 + 65536 * 7 * t;
        rig.render(1, 0, kWaveSawtooth, kWavePwm, kSourceWhiteNoise);
        // Voice 1 was masked out of the first render; here it is advanced through the same 3 ticks
        // before both voices render together.
        rig.osc->skipVoice(1, 3);
        rig.render(3, 0, kWaveSawtooth, kWavePwm, kSourceWhiteNoise);
        for (float* VoiceBuffers::*audio :
             {&VoiceBuffers::osc1Audio, &VoiceBuffers::osc2Audio, &VoiceBuffers::thirdSourceAudio})
            EXPECT_EQ(rig.block(rig.records[0].*audio), rig.block(rig.records[1].*audio)) << sse;
    }
}

// Pulse widths appear to run from 0 to 1024, as the random test's 1024 - width suggests, so 512
// gives a duty of 512/1024 = 0.5 and 256 gives 0.25. Oscillator 1 is checked at 512 and oscillator
// 2 (PWM) at 256. A width of 0 must leave all 64 × 64 samples at zero.
TEST(Oscillators, PulseWidthSetsTheDutyCycleAndZeroIsSilent)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 64);
        rig.setPitch(0, kNote69);
        rig.render(1, 0, kWavePulse, kWavePwm, kSourceWhiteNoise);
        rig.finishTables();

        rig.setPulseWidth(0, 512);
        rig.render(1, 0, kWavePulse, kWavePwm, kSourceWhiteNoise);
        std::vector<float> half = wholeCycles(rig.block(rig.records[0].osc1Audio));
        EXPECT_NEAR(positiveFraction(half), 0.5, 0.01);
        EXPECT_NEAR(mean(half), 0.0, 0.01);

        rig.setPulseWidth(0, 256);
        rig.render(1, 0, kWavePulse, kWavePwm, kSourceWhiteNoise);
        std::vector<float> quarter = wholeCycles(rig.block(rig.records[0].osc2Audio));
        EXPECT_NEAR(positiveFraction(quarter), 0.25, 0.01);
        EXPECT_NEAR(mean(quarter), 0.0, 0.01);

        rig.setPulseWidth(0, 0);
        rig.render(1, 0, kWavePulse, kWavePwm, kSourceWhiteNoise);
        EXPECT_EQ(rig.block(rig.records[0].osc1Audio), std::vector<float>(64 * 64, 0.0f));
    }
}

// The span from the first rising crossing to the last holds crossings - 1 cycles in last - first
// samples, counted at 88200 per second, twice the rig's 44100. For example, 5 cycles over 1002
// samples gives about 440.1 Hz.
TEST(Oscillators, ToneHasThePitchedFrequency)
{
    for (bool sse : {false, true})
    {
        const int ticks = 256;
        Rig rig(variant(sse), ticks);
        rig.setPitch(0, kNote69);
        rig.render(1, 0, kWaveTriangle, kWaveSawtooth, kSourceWhiteNoise);
        rig.finishTables();
        rig.render(1, 0, kWaveTriangle, kWaveSawtooth, kSourceWhiteNoise);
        std::vector<float> tone = rig.block(rig.records[0].osc1Audio);
        int first = -1, last = -1, crossings = 0;
        for (int n = 1; n < static_cast<int>(tone.size()); ++n)
            if (tone[n - 1] < 0.0f && tone[n] >= 0.0f)
            {
                if (first < 0)
                    first = n;
                last = n;
                ++crossings;
            }
        const double frequency = (crossings - 1) * 88200.0 / (last - first);
        EXPECT_NEAR(frequency, 440.0, 0.5) << sse;
    }
}

TEST(Oscillators, PhaseAdvancesByTheStepPerSample)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 3);
        rig.setPitch(0, kNote69);
        rig.render(1, 0, kWaveSawtooth, kWaveSawtooth, kSourceWhiteNoise);
        // After 3 ticks of 64 samples, oscillator 1's phase is 192 steps in, compared within the
        // low 24 bits. The tolerance of one allows for rounding.
        const std::uint32_t expected = (3u * 64u * rig.osc->waveMipMap().pitchToStep(kNote69)) & 0xFFFFFFu;
        const std::uint32_t phase = rig.osc->phase(0, 0) & 0xFFFFFFu;
        EXPECT_LE(std::abs(static_cast<int>(phase - expected)), 1) << sse;
    }
}

TEST(Oscillators, IdleVoicesRestartAtPhaseZeroAfterAWaveChange)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 2);
        rig.setPitch(0, kNote69);
        rig.setPitch(1, kNote69);
        // Both voices sound in this first block at one pitch, so their phases match. The reset
        // words are then cleared so that only bits from the next render are seen.
        rig.render(3, 0, kWaveTriangle, kWaveTriangle, kSourceWhiteNoise);
        const std::uint32_t sounding = rig.osc->phase(0, 0);
        ASSERT_NE(sounding, 0u);
        ASSERT_EQ(rig.osc->phase(0, 1), sounding);
        rig.phaseReset[0][0] = rig.phaseReset[0][1] = 0;
        rig.phaseReset[1][0] = rig.phaseReset[1][1] = 0;

        // Oscillator 1 changes wave; voice 1 is idle in this block.
        rig.render(1, 0, kWaveSquare, kWaveTriangle, kSourceWhiteNoise);
        EXPECT_NE(rig.osc->phase(0, 0), 0u);
        EXPECT_EQ(rig.phaseReset[0][0] & 1u, 1u); // a sounding voice keeps its bit
        EXPECT_EQ(rig.osc->phase(0, 1), 0u);
        EXPECT_EQ(rig.phaseReset[0][0] & 2u, 0u);
        // Oscillator 2 kept its wave: voice 1's phase stays where it was.
        EXPECT_EQ(rig.osc->phase(1, 1), sounding);
    }
}

// Both 64-sample channels hold 0.25. Each of the 128 output samples must equal 0.25 * 2 * 0.9 =
// 0.45, on oscillator 1 and on the third source.
TEST(Oscillators, AudioInputFeedsTheThirdSourceAndOscillatorOne)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 2);
        AudioInput input;
        input.setBlockSize(64);
        std::vector<float> left(64, 0.25f), right(64, 0.25f);
        const float* channels[2] = {left.data(), right.data()};
        input.setInputs(channels, 0, 64);
        rig.osc->setAudioInput(&input);
        rig.render(1, 0, kWaveAudioInput, kWaveTriangle, kSourceAudioInput);
        const std::vector<float> expected(128, 0.25f * 2 * 0.9f);
        EXPECT_EQ(rig.block(rig.records[0].osc1Audio), expected);
        EXPECT_EQ(rig.block(rig.records[0].thirdSourceAudio), expected);
    }
}

// The segment ends -4 and 9999 fall outside the 2-tick block. The last segment must still run to
// sample 127 of every voice, leaving nonzero third-source output there.
TEST(Oscillators, SegmentsBeyondTheBlockAreCut)
{
    Rig rig(variant(true), 2);
    const std::uint64_t all[2] = {~0ull, ~0ull};
    const WaveChange changes[3] = {{0, 0, 0, -4}, {1, 1, 2, 1}, {2, 3, 0, 9999}};
    rig.osc->process(all, changes, 3, rig.phaseReset);
    for (int v = 0; v < Oscillators::kVoices; ++v)
        EXPECT_NE(rig.records[v].thirdSourceAudio[127], 0.0f);
}

// White noise must show almost no lag-one correlation (below 0.05); pink noise must exceed 0.5.
TEST(Oscillators, PinkNoiseLeansToLowFrequencies)
{
    for (bool sse : {false, true})
    {
        Rig rig(variant(sse), 64);
        rig.render(1, 0, kWaveTriangle, kWaveTriangle, kSourceWhiteNoise);
        EXPECT_LT(std::fabs(lagOneCorrelation(rig.block(rig.records[0].thirdSourceAudio))), 0.05);
        rig.render(1, 0, kWaveTriangle, kWaveTriangle, kSourcePinkNoise);
        EXPECT_GT(lagOneCorrelation(rig.block(rig.records[0].thirdSourceAudio)), 0.5);
    }
}

// Six rounds use random tick counts from 4 to 23 and alternate between 44100 and 48000. Each block
// gives both rigs identical pitches, widths, segments and mask. Phases must match exactly for
// every voice, masked or not. Oscillator audio must agree within 1e-6, and the third source must
// agree bit for bit.
TEST(Oscillators, SseMatchesReferenceOverRandomSegments)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 6; ++round)
    {
        const int ticks = 4 + static_cast<int>(random() % 20);
        Rig reference(variant(false), ticks, round % 2 ? 48000.0f : 44100.0f);
        Rig sse(variant(true), ticks, round % 2 ? 48000.0f : 44100.0f);

        for (int block = 0; block < 12; ++block)
        {
            for (int v = 0; v < Oscillators::kVoices; ++v)
                for (int t = 0; t < ticks; ++t)
                {
                    // Mostly musical pitches, sometimes far outside the table.
                    std::int32_t pitch = static_cast<std::int32_t>(random() % (200 * 65536)) + 100 * 65536;
                    // In one draw out of 50 the pitch becomes a raw 32-bit value, to exercise
                    // pitches far outside the table.
                    if (random() % 50 == 0)
                        pitch = static_cast<std::int32_t>(random());
                    std::int16_t width = static_cast<std::int16_t>(random() % 1025);
                    if (random() % 50 == 0)
                        width = static_cast<std::int16_t>(random());
                    for (Rig* rig : {&reference, &sse})
                    {
                        rig->records[v].pitch1[t] = pitch;
                        rig->records[v].pitch2[t] = pitch + 7 * 65536;
                        rig->records[v].pulseWidth1[t] = width;
                        // Oscillator 2 gets the complementary width, so a width of 0 on one
                        // oscillator meets 1024 on the other.
                        rig->records[v].pulseWidth2[t] = static_cast<std::int16_t>(1024 - width);
                    }
                }

            std::vector<WaveChange> changes;
            int end = 0;
            while (end < ticks)
            {
                // Ends advance by 0 to 4 ticks, so zero-length segments occur. Wave indices are
                // drawn from 0 to 11.
                end = std::min(ticks, end + static_cast<int>(random() % 5));
                changes.push_back({static_cast<std::int32_t>(random() % 12), static_cast<std::int32_t>(random() % 12),
                                   random() % 2 ? kSourceWhiteNoise : kSourcePinkNoise, end});
            }
            // Each mask word joins two 32-bit mt19937 draws.
            const std::uint64_t mask[2] = {(static_cast<std::uint64_t>(random()) << 32) | random(),
                                           (static_cast<std::uint64_t>(random()) << 32) | random()};
            for (Rig* rig : {&reference, &sse})
                rig->osc->process(mask, changes.data(), static_cast<int>(changes.size()), rig->phaseReset);

            for (int v = 0; v < Oscillators::kVoices; ++v)
            {
                ASSERT_EQ(reference.osc->phase(0, v), sse.osc->phase(0, v)) << "voice " << v;
                ASSERT_EQ(reference.osc->phase(1, v), sse.osc->phase(1, v)) << "voice " << v;
                // Unmasked voices are checked only for phase, since their audio is not rendered.
                if (!((mask[v / 64] >> (v % 64)) & 1u))
                    continue;
                const VoiceBuffers& a = reference.records[v];
                const VoiceBuffers& b = sse.records[v];
                for (int n = 0; n < ticks * 64; ++n)
                {
                    ASSERT_NEAR(a.osc1Audio[n], b.osc1Audio[n], 1e-6f) << "voice " << v << " sample " << n;
                    ASSERT_NEAR(a.osc2Audio[n], b.osc2Audio[n], 1e-6f) << "voice " << v << " sample " << n;
                    ASSERT_EQ(bitsOf(a.thirdSourceAudio[n]), bitsOf(b.thirdSourceAudio[n]))
                        << "voice " << v << " sample " << n;
                }
            }
            // Both rebuild their tables at the same pace.
            reference.osc->waveMipMap().rebuildStep();
            sse.osc->waveMipMap().rebuildStep();
        }
    }
}

TEST(Oscillators, CreateChoosesTheVariantOnce)
{
    // create picks the variant from the flag at the time of each call. The object it returns keeps
    // its type after the flag is changed back.
    SystemInfo::forcePortable(true);
    std::unique_ptr<OscillatorsFloat> portable = OscillatorsFloat::create();
    SystemInfo::forcePortable(false);
    std::unique_ptr<OscillatorsFloat> fast = OscillatorsFloat::create();
    EXPECT_NE(dynamic_cast<OscillatorsReference*>(portable.get()), nullptr);
    EXPECT_NE(dynamic_cast<OscillatorsSse*>(fast.get()), nullptr);
}

TEST(Oscillators, NewBuffersStartCleared)
{
    Rig rig(variant(true), 3);
    rig.setPitch(5, kNote69);
    // The first render fills every voice, so the checks that follow show the reassigned buffers
    // are cleared rather than left over.
    rig.render(~0ull, ~0ull, kWaveSawtooth, kWaveSquare, kSourcePinkNoise);
    rig.osc->setBlockSize(4);
    rig.osc->assignVoiceBuffers(rig.records.data());
    for (const VoiceBuffers& r : rig.records)
    {
        // The audio buffers are readable from 64 samples before index 0 through 4 ticks, and all
        // of it must be zero.
        for (int n = -64; n < 4 * 64; ++n)
        {
            ASSERT_EQ(r.osc1Audio[n], 0.0f);
            ASSERT_EQ(r.osc2Audio[n], 0.0f);
            ASSERT_EQ(r.thirdSourceAudio[n], 0.0f);
        }
        for (int t = 0; t < 4; ++t)
        {
            ASSERT_EQ(r.pitch1[t], 0);
            ASSERT_EQ(r.pitch2[t], 0);
            ASSERT_EQ(r.pulseWidth1[t], 0);
            ASSERT_EQ(r.pulseWidth2[t], 0);
        }
    }
}
