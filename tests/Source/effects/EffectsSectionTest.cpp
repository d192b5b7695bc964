/*
 * Tests for EffectsSection, each driving it through SectionRun, which cuts a
 * four-floats-per-sample mix into host blocks, rebases each event's absolute time onto the block
 * it falls in, queues it on a ControlCue and calls process with stereo outputs. Most tests compare
 * two runs that should agree: effects off against a volume-only run, one block size against random
 * splits, portable against SSE variants, replacing against accumulating, or a section allowed to
 * rest in silence against one never told of silence. Others check gains, event timing, host tempo
 * following and echo memory directly, and one drives the section inside the plugin through its
 * host callbacks.
 */
#include "Source/Flavour.h"
#include "Source/Zentrova.h"
#include "Source/effects/Echo.h"
#include "Source/effects/EffectsSection.h"
#include "Source/entry/PluginEntry.h"
#include "Source/parameters/ParameterTable.h"
#include "TestSignals.h"
#include "simd/SystemInfo.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Wraps the integer constructor, whose arguments run code, value, time.
VoiceEvent integerEvent(std::int64_t code, std::int64_t value, std::int64_t time)
{
    return VoiceEvent(code, value, time);
}

// The float constructor takes the time before the value; this helper keeps the same argument order
// as integerEvent so call sites read alike.
VoiceEvent floatEvent(std::int64_t code, float value, std::int64_t time)
{
    return VoiceEvent(code, time, value);
}

// The section with its queue, fed the way the main object feeds it: events
// stamped with absolute sample times are handed over in the block they fall
// in, with times relative to that block.
class SectionRun
{
public:
    // Every test gets a section already sized, given its rate and resumed before its first process
    // call.
    SectionRun(float hostRate, int blockSize)
    {
        section.setBlockSize(blockSize);
        section.setSampleRate(hostRate);
        section.resume();
    }

    // Renders mix (four floats per host sample) in blocks whose sizes
    // nextBlock chooses; events are sorted by their absolute times.
    void render(const std::vector<float>& mix, const std::vector<VoiceEvent>& events,
                const std::function<int()>& nextBlock, int replace = 1, bool tellSilence = false)
    {
        // One host sample is four mix floats, so a 2048-sample mix holds 8192 floats.
        const std::int64_t total = std::int64_t(mix.size() / 4);
        // resize keeps what is already there, so values a test put in left and right stay under
        // accumulation. A second render starts again at sample 0, and its event times count from
        // that start.
        left.resize(std::size_t(total), 0.0f);
        right.resize(std::size_t(total), 0.0f);
        std::size_t next = 0;
        for (std::int64_t start = 0; start < total;)
        {
            // The last block is cut to what remains. nextBlock may return more than the announced
            // block size, as randomBlocks(700) does against 512.
            const int frames = int(std::min<std::int64_t>(nextBlock(), total - start));
            // Events go to queue 0 while their time is before this block's end. Because the list
            // is read in order, an unsorted event with an earlier time goes into a later block,
            // where its rebased time is negative.
            for (; next < events.size() && events[next].time < start + frames; ++next)
            {
                VoiceEvent event = events[next];
                event.time -= start;
                cue.push(0, event);
            }
            // Pushed events become readable to process only after beginRead.
            cue.beginRead();
            // The harness's tempo goes to the section only while the section reports taking its
            // delay tempo from the host, and it is set again before every block.
            if (section.delayTempoFromHost())
                section.setTempo(hostTempo);
            // A block counts as silent only when tellSilence is set and every float in the block's
            // mix slice is exactly zero.
            const bool silent = tellSilence && std::all_of(mix.begin() + 4 * start, mix.begin() + 4 * (start + frames),
                                                           [](float x) { return x == 0.0f; });
            // replace is 1 to overwrite the outputs and 0 to add to them, as
            // ReplaceOverwritesAndAccumulateAdds checks.
            section.process(cue, mix.data() + 4 * start, left.data() + start, right.data() + start, frames,
                            replace, silent);
            start += frames;
        }
    }

    EffectsSection section;
    ControlCue<VoiceEvent> cue;
    std::vector<float> left;
    std::vector<float> right;
    // The only tempo the section sees when it follows the host; tests set it before rendering.
    float hostTempo = 60.0f;
};

// The same size every call.
std::function<int()> fixedBlocks(int size)
{
    return [size] { return size; };
}

// The generator sits in a shared_ptr, so copies of the returned function draw from one sequence.
// Sizes are uniform in 1..largest, and equal seeds give equal splits, which lets two runs be cut
// identically.
std::function<int()> randomBlocks(int largest, unsigned seed)
{
    auto random = std::make_shared<std::mt19937>(seed);
    return [random, largest] { return std::uniform_int_distribution<int>(1, largest)(*random); };
}

// hostSamples host samples, four equal floats each.
std::vector<float> constantMix(std::int64_t hostSamples, float value)
{
    return std::vector<float>(std::size_t(hostSamples) * 4, value);
}

// Scales the noise by amplitude; the same seed gives the same mix.
std::vector<float> noiseMix(std::int64_t hostSamples, unsigned seed, float amplitude)
{
    std::vector<float> mix = whiteNoise(std::size_t(hostSamples) * 4, seed);
    for (float& x : mix)
        x *= amplitude;
    return mix;
}

// Chorus and echo both in the chain, every unit doing something.
std::vector<VoiceEvent> fullChain(std::int64_t time)
{
    // Every event has the same time, so events a test appends after this list are applied after it
    // and override it. The fixed tempo of 120 with 4 units and left length 3 puts the left echo
    // three quarters of a beat, 0.375 s, after its source.
    return {
        floatEvent(Param::Volume, 1.0f, time),
        integerEvent(Param::EffectActive, 1, time),
        integerEvent(Param::ChorusMode, 2, time),
        floatEvent(Param::ChorusRate, 0.7f, time),
        floatEvent(Param::ChorusDepth, 3.0f, time),
        integerEvent(Param::ChorusLevel, 60, time),
        integerEvent(Param::DelayTempo, 120, time),
        integerEvent(Param::DelayUnits, 4, time),
        integerEvent(Param::DelayLengthLeft, 3, time),
        integerEvent(Param::DelayLengthRight, 5, time),
        floatEvent(Param::DelayMixLeft, 0.5f, time),
        floatEvent(Param::DelayMixRight, 0.6f, time),
        integerEvent(Param::DelayFeedbackLeft, 40, time),
        integerEvent(Param::DelayFeedbackRight, 30, time),
        floatEvent(Param::DelayHighpass, 100.0f, time),
        floatEvent(Param::DelayLowpass, 8.0f, time),
        integerEvent(Param::DelayFeedbackMode, 1, time),
        integerEvent(Param::DelayLevel, 80, time),
    };
}

// Works in double over a's length, so b must be at least as long as a.
double maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(double(a[i]) - double(b[i])));
    return largest;
}

// Restores the processor's own choice of variants when a test ends.
struct PortableVariants
{
    // Forces the portable setting for the guard's lifetime; the destructor always sets it back to
    // false.
    explicit PortableVariants(bool portable) { SystemInfo::forcePortable(portable); }
    ~PortableVariants() { SystemInfo::forcePortable(false); }
};

// A minimal host callback: the version query gets 2400, the time query gets a pointer to a
// VstTimeInfo marked tempo-valid at 120 bpm, and any other opcode gets 0.
VstIntPtr tempoHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Static, so the returned pointer stays valid after the call returns.
    static VstTimeInfo timeInfo = [] {
        VstTimeInfo info{};
        info.tempo = 120.0;
        info.flags = kVstTempoValid;
        return info;
    }();
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    return 0;
}
} // namespace

// With a constant input the output settles to 0.125 × volume × input, for example 0.125 × 0.5 ×
// 0.4 = 0.025. The check covers the last 96 of 4096 samples, so any ramp has finished, and it runs
// both with the effects off and with them in the chain.
TEST(EffectsSection, DcGainIsAnEighthOfTheVolume)
{
    const float input = 0.4f;
    for (float volume : {1.0f, 0.5f, 0.1f})
    {
        for (bool effectsOn : {false, true})
        {
            SectionRun run(44100.0f, 256);
            std::vector<VoiceEvent> events = {floatEvent(Param::Volume, volume, 0)};
            if (effectsOn)
            {
                // In the chain, but with nothing of their own to add.
                events.push_back(integerEvent(Param::EffectActive, 1, 0));
                events.push_back(integerEvent(Param::DelayLevel, 100, 0));
            }
            run.render(constantMix(4096, input), events, fixedBlocks(256));
            const float expected = 0.125f * volume * input;
            for (std::size_t k = 4000; k < 4096; ++k)
            {
                ASSERT_NEAR(run.left[k], expected, 1e-6f) << "volume " << volume << " effects " << effectsOn;
                ASSERT_NEAR(run.right[k], expected, 1e-6f) << "volume " << volume << " effects " << effectsOn;
            }
        }
    }
}

// With no volume event the constant 0.3 comes out as 0.15 on both channels.
TEST(EffectsSection, BeforeAnyVolumeTheMixPassesAtHalfGain)
{
    SectionRun run(44100.0f, 256);
    run.render(constantMix(2048, 0.3f), {}, fixedBlocks(256));
    EXPECT_NEAR(run.left.back(), 0.15f, 1e-6f);
    EXPECT_NEAR(run.right.back(), 0.15f, 1e-6f);
}

// The EffectActive 0 is appended after fullChain at the same time, so it is applied last. The
// outputs must then equal the volume-only run bit for bit, not just within a tolerance.
TEST(EffectsSection, EffectsOffLeavesTheDecimatedMixAloneWhateverTheSettings)
{
    const std::vector<float> mix = noiseMix(8192, 7, 0.5f);
    std::vector<VoiceEvent> events = fullChain(0);
    events.push_back(integerEvent(Param::EffectActive, 0, 0));
    SectionRun off(44100.0f, 512);
    off.render(mix, events, fixedBlocks(512));
    SectionRun bare(44100.0f, 512);
    bare.render(mix, {floatEvent(Param::Volume, 1.0f, 0)}, fixedBlocks(512));
    EXPECT_EQ(off.left, bare.left);
    EXPECT_EQ(off.right, bare.right);
}

// Sample 200 shows the chain changed the output before the levels dropped. settled = 100 (event
// time) + 4410 (a tenth of a second at 44100) + 512 (one block) + 3000 = 8022.
TEST(EffectsSection, LevelsAtZeroReduceTheChainToTheDecimator)
{
    const std::vector<float> mix = noiseMix(20000, 8, 0.5f);
    std::vector<VoiceEvent> events = fullChain(0);
    // The chorus fades out over a tenth of a second, then leaves the chain.
    events.push_back(integerEvent(Param::ChorusLevel, 0, 100));
    events.push_back(integerEvent(Param::DelayLevel, 0, 100));
    SectionRun quiet(44100.0f, 512);
    quiet.render(mix, events, fixedBlocks(512));
    SectionRun bare(44100.0f, 512);
    bare.render(mix, {floatEvent(Param::Volume, 1.0f, 0)}, fixedBlocks(512));
    EXPECT_GT(std::fabs(quiet.left[200] - bare.left[200]), 1e-4f) << "the chain was in use before";
    // What the decimator still holds of the chain's output dies away.
    const std::size_t settled = 100 + 4410 + 512 + 3000;
    for (std::size_t k = settled; k < quiet.left.size(); ++k)
    {
        ASSERT_NEAR(quiet.left[k], bare.left[k], 1e-7f) << k;
        ASSERT_NEAR(quiet.right[k], bare.right[k], 1e-7f) << k;
    }
}

// The three runs differ only in how the host block is split: fixed 512, random up to 700, and
// random up to 7. The events cover crossfades, leaving and rejoining the chain, ducking, volume
// and host tempo.
TEST(EffectsSection, SameOutputHoweverTheHostBlockIsSplit)
{
    const float rate = 22050.0f;
    const std::vector<float> mix = noiseMix(60000, 11, 0.5f);
    std::vector<VoiceEvent> events = fullChain(0);
    const std::vector<VoiceEvent> later = {
        integerEvent(Param::DelayLengthLeft, 2, 5000),    // a crossfade to a shorter delay
        integerEvent(Param::ChorusMode, 4, 9000),         // smoothed taps
        integerEvent(Param::DelayLengthRight, 7, 12000),  // longer than what was written since
        integerEvent(Param::EffectActive, 0, 15000),
        integerEvent(Param::EffectActive, 1, 17001),      // the echo restarts from silence
        integerEvent(Param::ChorusLevel, 0, 20000),       // fades out, then leaves the chain
        integerEvent(Param::ChorusLevel, 70, 30000),
        integerEvent(Param::ChorusMode, 1, 30000),
        floatEvent(Param::ChorusRate, 3.0f, 30000),
        integerEvent(Param::DelayDucking, -50, 33000),
        integerEvent(Param::DelayUnits, 3, 33000),
        integerEvent(Param::DelayLevel, 0, 36000),
        integerEvent(Param::DelayLevel, 100, 38000),
        floatEvent(Param::Volume, 0.5f, 41000),
        integerEvent(Param::DelayDucking, 40, 41000),
        integerEvent(Param::ChorusMode, 3, 41000),
        integerEvent(Param::DelayTempo, 31, 45000),       // the host's tempo from the next change on
        integerEvent(Param::DelayLengthLeft, 4, 47000),
        floatEvent(Param::ChorusDepth, 1.0f, 50000),
        integerEvent(Param::DelayFeedbackMode, 0, 52000),
    };
    events.insert(events.end(), later.begin(), later.end());

    // The reference run against which both random splits are measured.
    SectionRun whole(rate, 512);
    whole.render(mix, events, fixedBlocks(512));
    // Blocks of every size, some longer than announced.
    SectionRun split(rate, 512);
    split.render(mix, events, randomBlocks(700, 5));
    SectionRun tiny(rate, 512);
    tiny.render(mix, events, randomBlocks(7, 6));

    EXPECT_LT(maxDifference(whole.left, split.left), 1e-5);
    EXPECT_LT(maxDifference(whole.right, split.right), 1e-5);
    EXPECT_LT(maxDifference(whole.left, tiny.left), 1e-5);
    EXPECT_LT(maxDifference(whole.right, tiny.right), 1e-5);
}

// The harness rebases times, so this test pushes events straight onto the cue with block-relative
// times to reach the edge cases.
TEST(EffectsSection, EventsApplyAtTheirSampleAndAtTheBlockEdges)
{
    const float input = 0.8f;
    const int n = 64;
    SectionRun run(44100.0f, n);
    // Settle the decimator on the constant at volume 1 (output 0.1).
    run.render(constantMix(1024, input), {floatEvent(Param::Volume, 1.0f, 0)}, fixedBlocks(n));

    // The volume each sample was rendered at.
    const auto render = [&](const std::vector<VoiceEvent>& events, int frames) {
        for (const VoiceEvent& event : events)
            run.cue.push(0, event);
        run.cue.beginRead();
        const std::vector<float> mix = constantMix(frames, input);
        std::vector<float> left(frames), right(frames);
        run.section.process(run.cue, mix.data(), left.data(), right.data(), frames, 1);
        EXPECT_EQ(left, right);
        std::vector<float> volumes(frames);
        for (int k = 0; k < frames; ++k)
            volumes[std::size_t(k)] = left[std::size_t(k)] / (0.125f * input);
        return volumes;
    };
    // A volume glides to its new value from the event's sample on: the
    // samples of the block at which the volume set off or turned, with the
    // way it went, and the volume it settles at.
    float before = 1.0f;
    // Records every change of direction above 1e-4 in the 64-sample block, then renders 512 more
    // samples with no events so the glide finishes. It rounds the settled volume to four decimals
    // and keeps it as before, which the next block's first sample is measured against.
    const auto block = [&](const std::vector<VoiceEvent>& events) {
        const std::vector<float> volumes = render(events, n);
        std::string moves;
        int way = 0;
        for (int k = 0; k < n; ++k)
        {
            const float previous = k == 0 ? before : volumes[std::size_t(k - 1)];
            const float change = volumes[std::size_t(k)] - previous;
            const int now = change > 1e-4f ? 1 : change < -1e-4f ? -1 : 0;
            if (now != 0 && now != way)
                moves += (now > 0 ? "up at " : "down at ") + std::to_string(k) + ", ";
            way = now != 0 ? now : way;
        }
        before = std::round(render({}, 512).back() * 1e4f) / 1e4f;
        return moves + "settles at " + std::to_string(before);
    };

    EXPECT_EQ(block({floatEvent(Param::Volume, 0.5f, 0)}), "down at 0, settles at 0.500000") << "before any audio";
    EXPECT_EQ(block({floatEvent(Param::Volume, 0.25f, n - 1)}), "down at 63, settles at 0.250000")
        << "on the last sample";
    // Both times lie at or past the block's end, so both events land on sample 63 in queue order.
    // The volume heads from 0.25 toward 1.0 and settles at 0.75, showing only an upward start.
    EXPECT_EQ(block({floatEvent(Param::Volume, 1.0f, n), floatEvent(Param::Volume, 0.75f, n + 1000)}),
              "up at 63, settles at 0.750000")
        << "beyond the block: on its last sample, in order";
    EXPECT_EQ(block({floatEvent(Param::Volume, 0.5f, -3)}), "down at 0, settles at 0.500000") << "before the block";
    EXPECT_EQ(block({floatEvent(Param::Volume, 0.2f, 20), floatEvent(Param::Volume, 0.7f, 20),
                     floatEvent(Param::Volume, 0.4f, 40)}),
              "up at 20, down at 40, settles at 0.400000")
        << "several at one time, in queue order";
    // The second event's time is earlier than the first's, so it takes effect at the first's
    // sample, 40. The move from 0.3 to 0.9 shows as one upward start there.
    EXPECT_EQ(block({floatEvent(Param::Volume, 0.3f, 40), floatEvent(Param::Volume, 0.9f, 10)}),
              "up at 40, settles at 0.900000")
        << "a time behind the last one: at once";
    // OscMix, code 3 and code 700 must leave the volume alone, so the only move is at 30.
    EXPECT_EQ(block({integerEvent(Param::OscMix, 5, 10), integerEvent(3, 5, 10), integerEvent(700, 1, 10),
                     floatEvent(Param::Volume, 0.6f, 30)}),
              "down at 30, settles at 0.600000")
        << "codes of other parts are consumed without effect";
    // After all blocks, nothing is left on the cue.
    run.cue.beginRead();
    EXPECT_TRUE(run.cue.pop().isEmpty());
}

TEST(EffectsSection, AnEmptyBlockStillTakesItsEvents)
{
    SectionRun run(44100.0f, 64);
    run.cue.push(0, floatEvent(Param::Volume, 0.5f, 0));
    run.cue.beginRead();
    // Zero frames with null buffers must still take the queued event: the cue is empty afterwards
    // and the volume of 0.5 shows in later audio, 0.125 × 0.5 × 0.8 = 0.05.
    run.section.process(run.cue, nullptr, nullptr, nullptr, 0, 1);
    run.cue.beginRead();
    EXPECT_TRUE(run.cue.pop().isEmpty());
    run.render(constantMix(1024, 0.8f), {}, fixedBlocks(64));
    EXPECT_NEAR(run.left.back(), 0.125f * 0.5f * 0.8f, 1e-6f);
}

TEST(EffectsSection, ReplaceOverwritesAndAccumulateAdds)
{
    const std::vector<float> mix = noiseMix(2048, 3, 0.5f);
    SectionRun replaced(44100.0f, 256);
    // The 7.0 fill must disappear entirely under replace.
    replaced.left.assign(2048, 7.0f);
    replaced.right.assign(2048, 7.0f);
    replaced.render(mix, fullChain(0), fixedBlocks(256), 1);

    SectionRun added(44100.0f, 256);
    // Opposite offsets on the two channels show that each output is added to on its own.
    added.left.assign(2048, 0.25f);
    added.right.assign(2048, -0.25f);
    added.render(mix, fullChain(0), fixedBlocks(256), 0);

    for (std::size_t k = 0; k < 2048; ++k)
    {
        ASSERT_NEAR(added.left[k], replaced.left[k] + 0.25f, 1e-5f) << k;
        ASSERT_NEAR(added.right[k], replaced.right[k] - 0.25f, 1e-5f) << k;
    }
    // Guards against both runs being silent, which would pass the comparison trivially.
    EXPECT_GT(std::fabs(replaced.left[1000]), 1e-4f);
}

// DelayTempo 31 puts the section on the host's tempo, as delayTempoFromHost confirms. That run
// must match one given 120 bpm directly.
TEST(EffectsSection, EchoFollowsTheHostTempoWhileDelayTempoIsMidi)
{
    // A click every beat at the host's 120 bpm, a delay of one beat:
    // against a reference at 120 bpm set directly, the echo must match.
    const float rate = 8000.0f;
    const std::int64_t samples = 24000;
    // The echo counts its memory as empty until a full delay is written, so
    // the click comes after that.
    std::vector<float> mix(std::size_t(samples) * 4, 0.0f);
    // One host sample with all four floats at 1.0 makes the click.
    std::fill_n(mix.begin() + 4 * 5000, 4, 1.0f);
    const std::vector<VoiceEvent> common = {
        floatEvent(Param::Volume, 1.0f, 0), integerEvent(Param::EffectActive, 1, 0),
        integerEvent(Param::DelayUnits, 1, 0), integerEvent(Param::DelayLengthLeft, 1, 0),
        integerEvent(Param::DelayLengthRight, 1, 0), floatEvent(Param::DelayMixLeft, 1.0f, 0),
        floatEvent(Param::DelayMixRight, 1.0f, 0), floatEvent(Param::DelayHighpass, 8.0f, 0),
        floatEvent(Param::DelayLowpass, 20.0f, 0), integerEvent(Param::DelayLevel, 100, 0)};

    std::vector<VoiceEvent> host = common;
    host.push_back(integerEvent(Param::DelayTempo, 31, 0));
    SectionRun followed(rate, 256);
    followed.hostTempo = 120.0f;
    followed.render(mix, host, fixedBlocks(256));
    EXPECT_TRUE(followed.section.delayTempoFromHost());

    std::vector<VoiceEvent> own = common;
    own.push_back(integerEvent(Param::DelayTempo, 120, 0));
    SectionRun fixed(rate, 256);
    fixed.render(mix, own, fixedBlocks(256));
    EXPECT_FALSE(fixed.section.delayTempoFromHost());

    // Fully wet: only the echo is heard, half a second (4000 host samples)
    // after the click.
    std::size_t loudest = 0;
    for (std::size_t k = 0; k < fixed.left.size(); ++k)
        if (std::fabs(fixed.left[k]) > std::fabs(fixed.left[loudest]))
            loudest = k;
    // One beat at 120 bpm is 0.5 s, which is 4000 samples at 8000, so the echo of the click at
    // 5000 peaks near 9000.
    EXPECT_NEAR(double(loudest), 9000.0, 2.0);
    EXPECT_LT(maxDifference(followed.left, fixed.left), 1e-6);
}

// Only the chorus sounds, because DelayLevel 0 keeps the echo out. Input stops when the effects go
// off at 8000, and the chorus rejoins at 12000. Anything above 1e-6 after that could only be sound
// from before 8000.
TEST(EffectsSection, ChorusRejoiningTheChainReplaysNoOldSound)
{
    SectionRun run(44100.0f, 256);
    std::vector<VoiceEvent> events = fullChain(0);
    events.push_back(integerEvent(Param::DelayLevel, 0, 0));
    events.push_back(integerEvent(Param::ChorusLevel, 100, 0));
    events.push_back(integerEvent(Param::EffectActive, 0, 8000));
    events.push_back(integerEvent(Param::EffectActive, 1, 12000));
    // Sound until the effects go off, silence from then on.
    std::vector<float> mix = noiseMix(16000, 4, 0.5f);
    std::fill(mix.begin() + 4 * 8000, mix.end(), 0.0f);
    run.render(mix, events, fixedBlocks(256));
    float loudest = 0.0f;
    for (std::size_t k = 12000; k < 16000; ++k)
        loudest = std::max({loudest, std::fabs(run.left[k]), std::fabs(run.right[k])});
    EXPECT_LT(loudest, 1e-6f);
}

// Effects turn off, the volume changes and the effects turn back on, in both the replace and
// accumulate modes.
TEST(EffectsSection, SseAndPortableDecimatorsAgreeThroughTheSection)
{
    const std::vector<float> mix = noiseMix(20000, 9, 0.5f);
    std::vector<VoiceEvent> events = fullChain(0);
    events.push_back(integerEvent(Param::EffectActive, 0, 9000));
    events.push_back(floatEvent(Param::Volume, 0.3f, 12000));
    events.push_back(integerEvent(Param::EffectActive, 1, 15000));
    for (int replace : {1, 0})
    {
        std::unique_ptr<SectionRun> portable;
        {
            // The guard is in force only while the portable run is constructed and is restored
            // before the sse run is built, so the two sections are created under different
            // settings.
            PortableVariants forced(true);
            portable = std::make_unique<SectionRun>(44100.0f, 300);
        }
        SectionRun sse(44100.0f, 300);
        // Equal 0.5 prefills make accumulate mode comparable; both runs use seed 2, so their block
        // splits are identical.
        portable->left.assign(mix.size() / 4, 0.5f);
        portable->right.assign(mix.size() / 4, 0.5f);
        sse.left = portable->left;
        sse.right = portable->right;
        portable->render(mix, events, randomBlocks(300, 2), replace);
        sse.render(mix, events, randomBlocks(300, 2), replace);
        EXPECT_LT(maxDifference(portable->left, sse.left), 1e-6) << "replace " << replace;
        EXPECT_LT(maxDifference(portable->right, sse.right), 1e-6) << "replace " << replace;
    }
}

// The section inside the main object: the voices are silent for now, so the
// whole chain must stay silent and follow the host's process call.
TEST(EffectsSection, InThePluginTheChainWritesOrAddsSilenceAndTakesEveryEvent)
{
    TemporaryHome home;
    // The plugin reaches the host through tempoHost, which reports 120 bpm.
    AEffect* effect = createPluginInstance(tempoHost, effectFlavour());
    ASSERT_NE(effect, nullptr);
    auto* plugin = static_cast<Zentrova*>(static_cast<AudioEffect*>(effect->object));
    const int n = 256;
    plugin->setBlockSize(n);
    plugin->setSampleRate(48000.0f);
    plugin->resume();

    // Events go onto the effects cue under indices 2 and 0. DelayTempo 31 at time 5 switches the
    // echo to the host tempo, and the volume event at n + 40 lies past the block's end.
    ControlCue<VoiceEvent>& cue = plugin->getControlCues()[Zentrova::kEffectsCue];
    for (const VoiceEvent& event : fullChain(0))
        cue.push(2, event);
    cue.push(2, integerEvent(Param::DelayTempo, 31, 5));
    cue.push(0, integerEvent(Param::ChorusLevel, 100, 17));
    cue.push(0, floatEvent(Param::Volume, 0.5f, n + 40));

    // A NaN prefill makes any sample processReplacing leaves unwritten fail the check, since
    // comparisons with NaN are false.
    std::vector<float> left(n, std::nanf("")), right(n, std::nanf(""));
    float* outputs[] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, n);
    for (int k = 0; k < n; ++k)
    {
        ASSERT_LT(std::fabs(left[std::size_t(k)]), 1e-12f) << k;
        ASSERT_LT(std::fabs(right[std::size_t(k)]), 1e-12f) << k;
    }
    cue.beginRead();
    EXPECT_TRUE(cue.pop().isEmpty()) << "every event is taken in its block";

    std::fill(left.begin(), left.end(), 0.25f);
    std::fill(right.begin(), right.end(), -0.5f);
    // Four accumulating blocks of silence must leave the prefilled 0.25 and -0.5 unchanged.
    for (int block = 0; block < 4; ++block)
        plugin->processAccumulating(nullptr, outputs, n);
    for (int k = 0; k < n; ++k)
    {
        ASSERT_NEAR(left[std::size_t(k)], 0.25f, 1e-12f) << k;
        ASSERT_NEAR(right[std::size_t(k)], -0.5f, 1e-12f) << k;
    }
    // Closes the instance through the dispatcher.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// rested is told of silence and so may rest; awake never is. Both hear the same burst and twelve
// silent seconds, then a second burst followed by one second of silence.
TEST(EffectsSection, RestsInALongSilenceAndTheNextSoundStartsAsItWouldHave)
{
    constexpr float kRate = 48000.0f;
    const std::vector<VoiceEvent> events = fullChain(0);
    const std::vector<float> burst = noiseMix(4800, 7, 0.2f);
    std::vector<float> played = burst;
    played.resize(played.size() + 4 * 48000, 0.0f);

    SectionRun rested(kRate, 100);
    std::vector<float> silence = burst;
    silence.resize(silence.size() + 4 * std::size_t(12 * kRate), 0.0f);
    rested.render(silence, events, fixedBlocks(100), 1, true);
    ASSERT_TRUE(rested.section.isResting());
    // Once resting, the last second of output must be exact zeros, not merely small ones.
    const std::size_t lastSecond = rested.left.size() - std::size_t(kRate);
    EXPECT_TRUE(std::all_of(rested.left.begin() + lastSecond, rested.left.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(std::all_of(rested.right.begin() + lastSecond, rested.right.end(), [](float x) { return x == 0.0f; }));

    rested.render(played, {}, fixedBlocks(100), 1, true);
    EXPECT_FALSE(rested.section.isResting());
    SectionRun awake(kRate, 100);
    // The reference never rests, so any difference comes from resting and waking.
    awake.render(silence, events, fixedBlocks(100));
    awake.render(played, {}, fixedBlocks(100));
    EXPECT_LT(maxDifference(rested.left, awake.left), 1e-6);
    EXPECT_LT(maxDifference(rested.right, awake.right), 1e-6);
    // The echo was heard, not faded in.
    const std::size_t echoAt = std::size_t(0.375 * kRate) + 100;
    EXPECT_GT(std::fabs(rested.left[echoAt]) + std::fabs(rested.left[echoAt + 1]), 1e-3);
}

TEST(EffectsSection, AStrongEchoRestsOnceItsTailWouldSoundBelowHearing)
{
    // Three quarters of a beat at 70 % feedback: some 3 dB less a repeat.
    // About -90 dBFS at the outputs comes some 9 s after the burst; -140,
    // as far down as the tail was once followed, some 6 s later still.
    constexpr float kRate = 48000.0f;
    std::vector<VoiceEvent> events = fullChain(0);
    events.push_back(integerEvent(Param::DelayFeedbackLeft, 70, 0));
    events.push_back(integerEvent(Param::DelayFeedbackRight, 70, 0));
    std::vector<float> mix = noiseMix(4800, 7, 0.2f);
    mix.resize(mix.size() + 4 * std::size_t(12 * kRate), 0.0f);
    SectionRun run(kRate, 100);
    // Twelve seconds of silence after the burst must be enough for resting even at 70 % feedback.
    run.render(mix, events, fixedBlocks(100), 1, true);
    EXPECT_TRUE(run.section.isResting());
}

TEST(EffectsSection, AFreshSectionRestsThroughItsSilentStartAndThenPlaysAsAnAwakeOne)
{
    constexpr float kRate = 48000.0f;
    // The patch's settings come with the first block and restart the echo;
    // the sound comes before it would have faded in, while it fades in
    // (a 1/16-beat delay, 1500 samples), and after. The chorus ramps up to
    // its level over the shorter silences.
    struct Case
    {
        std::int64_t silence;
        std::int64_t units;
        std::int64_t length;
    };
    // A burst arrives after 300, 1000 or 1900 silent samples. In the third case 16 units with
    // length 1 gives a sixteenth of a beat, 0.5 / 16 × 48000 = 1500 samples.
    for (const Case& c : {Case{300, 4, 3}, Case{1000, 4, 3}, Case{1900, 16, 1}})
    {
        std::vector<VoiceEvent> events = fullChain(0);
        events.push_back(integerEvent(Param::DelayUnits, c.units, 0));
        events.push_back(integerEvent(Param::DelayLengthLeft, c.length, 0));
        std::vector<float> mix = constantMix(c.silence, 0.0f);
        const std::vector<float> burst = noiseMix(4800, 7, 0.2f);
        mix.insert(mix.end(), burst.begin(), burst.end());
        mix.resize(mix.size() + 4 * 48000, 0.0f);
        SectionRun rested(kRate, 100);
        SectionRun awake(kRate, 100);
        // A first silent block carrying the patch's events makes the fresh section rest at once.
        rested.render(constantMix(100, 0.0f), events, fixedBlocks(100), 1, true);
        EXPECT_TRUE(rested.section.isResting());
        awake.render(constantMix(100, 0.0f), events, fixedBlocks(100));
        rested.render(mix, {}, fixedBlocks(100), 1, true);
        awake.render(mix, {}, fixedBlocks(100));
        EXPECT_LT(maxDifference(rested.left, awake.left), 1e-6) << c.silence;
        EXPECT_LT(maxDifference(rested.right, awake.right), 1e-6) << c.silence;
        // Guards against both runs being silent.
        EXPECT_GT(*std::max_element(rested.left.begin(), rested.left.end()), 1e-3f);
    }
}

TEST(EffectsSection, AnEchoWhoseRateCameWithoutMemoryTakesItOnResume)
{
    constexpr float kRate = 48000.0f;
    SectionRun run(kRate, 100);
    // After setSampleRate with false the echo holds no blocks; resume must give it enough memory
    // to sound the echo.
    run.section.setSampleRate(kRate, false);
    EXPECT_EQ(run.section.getEcho().heldBlocks(), 0);
    run.section.resume();
    std::vector<float> mix = noiseMix(4800, 7, 0.2f);
    mix.resize(mix.size() + 4 * 24000, 0.0f);
    run.render(mix, fullChain(0), fixedBlocks(100));
    // The echo of the burst, 3/4 beat at 120 per minute later.
    const auto echo = std::max_element(run.left.begin() + 18000, run.left.begin() + 18000 + 4800);
    EXPECT_GT(*echo, 1e-3f);
}

TEST(EffectsSection, ARestingEchoHoldsNoMemoryBeyondItsFirstBlockAndWakesAsItWouldHave)
{
    constexpr float kRate = 48000.0f;
    std::vector<VoiceEvent> events = fullChain(0);
    // Two and a half seconds on the left, beyond the ring's first block;
    // without feedback the echo is soon silent.
    events.push_back(integerEvent(Param::DelayLengthLeft, 20, 0));
    events.push_back(integerEvent(Param::DelayFeedbackLeft, 0, 0));
    events.push_back(integerEvent(Param::DelayFeedbackRight, 0, 0));
    const std::vector<float> burst = noiseMix(4800, 7, 0.2f);
    SectionRun rested(kRate, 100);
    SectionRun awake(kRate, 100);
    // The test thread serves the memory where the worker would, between
    // blocks.
    const auto both = [&](const std::vector<float>& mix, const std::vector<VoiceEvent>& at) {
        rested.render(mix, at, fixedBlocks(100), 1, true);
        awake.render(mix, at, fixedBlocks(100));
        // serveMemory runs on both sections after every render, so their echo memory can change
        // only between renders.
        rested.section.serveMemory();
        awake.section.serveMemory();
        EXPECT_LT(maxDifference(rested.left, awake.left), 1e-6);
        EXPECT_LT(maxDifference(rested.right, awake.right), 1e-6);
    };
    both(burst, events);
    // After the burst the echo holds one block.
    EXPECT_EQ(rested.section.getEcho().heldBlocks(), 1);
    // Eight silent seconds let the section rest, and it then holds no blocks.
    both(constantMix(std::int64_t(8 * kRate), 0.0f), {});
    ASSERT_TRUE(rested.section.isResting());
    EXPECT_EQ(rested.section.getEcho().heldBlocks(), 0);

    // A new burst wakes the section, and it holds one block again.
    both(burst, {});
    EXPECT_EQ(rested.section.getEcho().heldBlocks(), 1);
    both(constantMix(std::int64_t(3 * kRate), 0.0f), {});
    // The left echo arrives 2.5 s after the burst, inside these three silent seconds, so it must
    // be heard and, by both, match the awake run.
    EXPECT_GT(*std::max_element(rested.left.begin(), rested.left.end()), 1e-3f);
}
