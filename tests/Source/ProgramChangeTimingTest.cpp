// A MIDI program change as a sequencer sends it, with a region's first notes
// on its tick: the notes belong to the new patch and sound on it from their
// own sample, offline, where the host does not say how it processes (as
// Ardour's exports) and in real time, and such renders are all the same.

#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TimedEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 48000;

// A chord of three notes, held for `length` samples from `at`.
void addChord(std::vector<TimedEvent>& events, std::int64_t at, std::int64_t length)
{
    for (int note : {60, 64, 67})
    {
        events.push_back({at, midiEvent(0, 0x90, note, 100)});
        events.push_back({at + length, midiEvent(0, 0x80, note, 64)});
    }
}

class ProgramChangeTiming : public ::testing::TestWithParam<Deliverable>
{
protected:
    // The left output of a fresh instance playing the events, its input a
    // steady tone where it has one.
    std::vector<float> render(const std::vector<TimedEvent>& events, std::int64_t frames, VstInt32 level, int block)
    {
        HostSettings settings;
        settings.sampleRate = kRate;
        settings.blockSize = block;
        settings.processLevel = level;
        HostedPlugin plugin(GetParam().libraryPath, settings);
        plugin.resume();
        std::vector<float> input(static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = 0.3f * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / kRate);
        return playTimed(plugin, events, frames, block, input);
    }

    static double levelDb(const std::vector<float>& samples, std::int64_t from, std::int64_t length)
    {
        double sum = 0.0;
        for (std::int64_t i = from; i < from + length; ++i)
            sum += double(samples[static_cast<std::size_t>(i)]) * samples[static_cast<std::size_t>(i)];
        return 10.0 * std::log10(sum / double(length) + 1e-30);
    }

    TemporaryHome home;
};

constexpr std::int64_t kChange = kRate / 4;
constexpr std::int64_t kHeld = kRate * 6 / 5;
constexpr std::int64_t kLater = kRate / 20;
constexpr std::int64_t kFrames = kChange + kLater + kHeld + kRate / 4;
} // namespace

INSTANTIATE_FOR_BOTH_DELIVERABLES(ProgramChangeTiming);

// The chord on the change's tick against the same chord 50 ms after it,
// each measured over its own 1.2 s: the switch loses nothing of it.
TEST_P(ProgramChangeTiming, AChordOnTheChangesTickSoundsAsTheSameChordAfterIt)
{
    std::vector<int> programs = GetParam().isEffect ? std::vector<int>{1, 8, 16, 30, 45}
                                                    : std::vector<int>{32, 8, 40, 56, 72, 88, 104, 120};
    struct Mode
    {
        VstInt32 level;
        int block;
    };
    std::vector<Mode> modes{{kVstProcessLevelOffline, 512}, {kVstProcessLevelOffline, 64},
                            {kVstProcessLevelUnknown, 512}, {kVstProcessLevelRealtime, 256}};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The code, not the sound, is what a sanitizer checks.
    programs.resize(2);
    modes.resize(3);
    modes.erase(modes.begin() + 1);
#endif
    for (const Mode mode : modes)
        for (int program : programs)
        {
            std::vector<TimedEvent> onTick{{kChange, midiEvent(0, 0xC0, program)}};
            addChord(onTick, kChange, kHeld);
            std::vector<TimedEvent> later{{kChange, midiEvent(0, 0xC0, program)}};
            addChord(later, kChange + kLater, kHeld);
            const double together = levelDb(render(onTick, kFrames, mode.level, mode.block), kChange, kHeld);
            const double apart = levelDb(render(later, kFrames, mode.level, mode.block), kChange + kLater, kHeld);
            EXPECT_GT(apart, -80.0) << "program " << program;
            EXPECT_NEAR(together, apart, 1.5)
                << "program " << program << ", level " << mode.level << ", blocks of " << mode.block;
        }
}

// Stepping through programs, a chord on each change's tick: a host that does
// not say how it processes, rendering as fast as it can, and one that
// processes in real time get what an offline render gets, sample for
// sample.
TEST_P(ProgramChangeTiming, RendersWhateverTheProcessLevelAreTheOfflineRender)
{
    std::vector<TimedEvent> events;
    const std::int64_t step = kRate / 2;
    for (int i = 0; i < 12; ++i)
    {
        const std::int64_t at = kRate / 10 + i * step;
        events.push_back({at, midiEvent(0, 0xC0, (i * 37 + 5) % (GetParam().isEffect ? 51 : 128))});
        addChord(events, at, step * 3 / 4);
    }
    const std::int64_t frames = kRate / 10 + 12 * step + kRate;
    const std::vector<float> offline = render(events, frames, kVstProcessLevelOffline, 512);
    EXPECT_GT(*std::max_element(offline.begin(), offline.end()), 0.01f);
    for (VstInt32 level : {kVstProcessLevelUnknown, kVstProcessLevelRealtime})
    {
        const std::vector<float> rendered = render(events, frames, level, 512);
        std::int64_t first = -1;
        for (std::size_t i = 0; i < offline.size() && first < 0; ++i)
            if (rendered[i] != offline[i])
                first = static_cast<std::int64_t>(i);
        EXPECT_EQ(first, -1) << "level " << level << ": differs from sample " << first;
    }
}

// A change while a chord's attack or its tail sounds: the voices fade out on
// their own patch, so the output steps and peaks no more than either
// patch's own chord does.
TEST_P(ProgramChangeTiming, ASwitchDuringAnAttackOrATailMakesNoStepOfItsOwn)
{
    if (GetParam().isEffect)
        GTEST_SKIP() << "the instrument's programs show it";
    const auto largestStep = [](const std::vector<float>& samples, std::int64_t from, std::int64_t to) {
        float step = 0.0f;
        for (std::int64_t i = std::max<std::int64_t>(from, 1); i < to; ++i)
            step = std::max(step, std::fabs(samples[static_cast<std::size_t>(i)] - samples[static_cast<std::size_t>(i - 1)]));
        return step;
    };
    const auto peak = [](const std::vector<float>& samples) {
        float most = 0.0f;
        for (const float sample : samples)
            most = std::max(most, std::fabs(sample));
        return most;
    };
    struct Switch
    {
        int from;
        int to;
        std::int64_t after;
    };
    constexpr std::int64_t kNotes = kRate / 4;
    constexpr std::int64_t kLength = kRate * 3;
    // During the attack of a rim shot, and in the tail of a ringing chord.
    for (const Switch change : {Switch{127, 65, 100}, Switch{127, 65, 288}, Switch{127, 65, 1000},
                                Switch{105, 106, kRate}})
    {
        std::vector<std::vector<float>> alone;
        for (const int program : {change.from, change.to})
        {
            std::vector<TimedEvent> events{{0, midiEvent(0, 0xC0, program)}};
            addChord(events, kNotes, kRate / 2);
            alone.push_back(render(events, kLength, kVstProcessLevelOffline, 512));
        }
        std::vector<TimedEvent> events{{0, midiEvent(0, 0xC0, change.from)},
                                       {kNotes + change.after, midiEvent(0, 0xC0, change.to)}};
        addChord(events, kNotes, kRate / 2);
        const std::vector<float> switched = render(events, kLength, kVstProcessLevelOffline, 512);
        const float ownStep = std::max(largestStep(alone[0], 0, kLength), largestStep(alone[1], 0, kLength));
        const std::int64_t at = kNotes + change.after;
        EXPECT_LE(largestStep(switched, at - kRate / 200, at + kRate / 20), ownStep * 1.01f)
            << change.from << " to " << change.to << " after " << change.after;
        EXPECT_LE(peak(switched), std::max(peak(alone[0]), peak(alone[1])) * 1.01f)
            << change.from << " to " << change.to << " after " << change.after;
    }
}

// A file that sets up each of its channels at its start, twice over (its
// header and its first bar): the last of the program changes on that sample
// is what plays, whole.
TEST_P(ProgramChangeTiming, ProgramChangesOnEveryChannelAtOneSamplePlayTheLast)
{
    const int programs = GetParam().isEffect ? 51 : 128;
    const int last = 40 % programs;
    std::vector<TimedEvent> setup;
    for (int change = 0; change < 32; ++change)
    {
        const int program = change == 31 ? last : (change * 7 + 3) % programs;
        setup.push_back({kChange, midiEvent(0, 0xC0 | (change % 16), program)});
    }
    addChord(setup, kChange, kHeld);
    std::vector<TimedEvent> alone{{kChange, midiEvent(0, 0xCF, last)}};
    addChord(alone, kChange, kHeld);
    EXPECT_EQ(render(setup, kFrames, kVstProcessLevelOffline, 512),
              render(alone, kFrames, kVstProcessLevelOffline, 512));
}
