// MIDI at its time whatever blocks a host renders in: controller moves
// inside a block count at their tick, and events in a block longer than the
// host announced sound at their own samples.

#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TimedEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kRate = 48000;

// The instrument with the default patch, offline, rendering blocks of
// `block` frames after announcing `announced`.
std::vector<float> render(const std::vector<TimedEvent>& events, std::int64_t frames, int block, int announced)
{
    HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = announced;
    settings.processLevel = kVstProcessLevelOffline;
    HostedPlugin plugin(instrumentDeliverable().bareLibraryPath, settings);
    plugin.resume();
    return playTimed(plugin, events, frames, block);
}

// The energy of the difference against the first render's, in dB.
double differenceDb(const std::vector<float>& reference, const std::vector<float>& other)
{
    double signal = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        difference += (double(reference[i]) - other[i]) * (double(reference[i]) - other[i]);
    }
    return 10.0 * std::log10(difference / signal + 1e-30);
}

VstMidiEvent bend(int value)
{
    return midiEvent(0, 0xE0, value & 127, value >> 7);
}

std::int64_t firstSound(const std::vector<float>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 1e-6f)
            return static_cast<std::int64_t>(i);
    return -1;
}
} // namespace

// A bend ramp drawn with a message every millisecond, and a 17 ms flick
// inside one block of 1024: the renders at blocks of 4096 and 1024 are
// those at blocks of 64, but for what a block size changes anyway.
TEST(EventTiming, BendsInsideABlockCountAtTheirTick)
{
    TemporaryHome home;
    const std::int64_t frames = kRate * 3 / 2;
    std::vector<TimedEvent> ramp{{0, midiEvent(0, 0x90, 57, 100)}};
    for (std::int64_t at = kRate / 10, step = 0; at < kRate * 11 / 10; at += kRate / 1000, ++step)
        ramp.push_back({at, bend(8192 + static_cast<int>(step * 8191 / 1000))});
    std::vector<TimedEvent> flick{{0, midiEvent(0, 0x90, 57, 100)}};
    for (std::int64_t at = kRate / 2 + 100, step = 0; step <= 16; at += kRate / 1000, ++step)
        flick.push_back({at, bend(step < 8 ? 8192 + static_cast<int>(step * 1000) : 16383 - static_cast<int>((step - 8) * 1000))});
    flick.push_back({kRate / 2 + 100 + 17 * kRate / 1000, bend(8192)});
    // What a block size changes with no bend at all.
    const std::vector<TimedEvent> held{{0, midiEvent(0, 0x90, 57, 100)}};
    const double blocksAlone = differenceDb(render(held, frames, 64, 64), render(held, frames, 4096, 4096));
    for (const auto& [events, block] : {std::pair{ramp, 4096}, std::pair{flick, 1024}})
    {
        const double difference = differenceDb(render(events, frames, 64, 64), render(events, frames, block, block));
        EXPECT_LT(difference, std::max(blocksAlone + 6.0, -40.0)) << "blocks of " << block;
    }
}

// A host that announced 512 frames and sends 600: notes at 550 and 599 sound
// from their own samples, as at blocks of 64.
TEST(EventTiming, NotesInABlockLongerThanAnnouncedSoundAtTheirOwnSamples)
{
    TemporaryHome home;
    for (const std::int64_t offset : {550, 599})
    {
        const std::vector<TimedEvent> note{{600 + offset, midiEvent(0, 0x90, 60, 100)}};
        const std::int64_t onLongBlocks = firstSound(render(note, 4800, 600, 512));
        const std::int64_t onShortBlocks = firstSound(render(note, 4800, 64, 64));
        EXPECT_EQ(onLongBlocks, onShortBlocks) << "a note at " << offset << " of a block of 600";
        EXPECT_GE(onLongBlocks, 600 + offset);
    }
}
