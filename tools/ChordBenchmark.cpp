/*
 * Builds a fresh plug-in instance for each measurement and times its rendering. Each instance is
 * set to the sound, either by program number or by start chunk plus settings, then resumed and set
 * playing. BenchmarkBlocks drives it, and thread CPU time is read around one stretch of rendered
 * audio. heldPercent keys the chord, lets it settle and times the held stretch. restAfter holds
 * the chord for a second, releases it, lets go of any latching hold, skips to `from`, then times
 * up to `to` while collecting the peak. programName loads an instance with call recording off only
 * to read a name.
 */
#include "tools/ChordBenchmark.h"

#include "tools/BenchmarkBlocks.h"
#include "tools/HostedPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace
{
// Every chord note is keyed at this velocity.
constexpr int kVelocity = 100;
// How long restAfter holds the chord before its note-offs; its `from` and `to` count from the end
// of this hold.
constexpr double kReleaseAfterSeconds = 1.0;

// An instance playing the sound, offline: what it asks of its worker is
// served at its next block, on this thread, as an export would have it.
std::unique_ptr<HostedPlugin> open(const BenchmarkSubject& subject, const ChordBenchmark::Sound& sound,
                                   const ChordBenchmark::Case& benchmarkCase)
{
    HostSettings settings = BenchmarkBlocks::settings(benchmarkCase.sampleRate, benchmarkCase.blockSize);
    // Set after the block settings are taken, so the instance renders at the offline level
    // whatever those settings held.
    settings.processLevel = kVstProcessLevelOffline;
    auto plugin = std::make_unique<HostedPlugin>(subject.path, settings);
    // A program of 0 or more takes precedence, and then neither the start chunk nor the sound's
    // settings are applied.
    if (sound.program >= 0)
    {
        plugin->dispatch(effSetProgram, 0, sound.program);
    }
    else
    {
        // An empty start chunk skips setChunk, leaving the settings to go over the instance's own
        // state; a setChunk result of 0 counts as refusal.
        if (!subject.startChunk.empty() && plugin->setChunk(subject.startChunk, true) == 0)
            throw std::runtime_error(plugin->effectName() + " refused the benchmark's start patch");
        applySettings(*plugin, sound.settings);
    }
    // The sound is chosen before the instance is resumed and set playing.
    plugin->resume();
    plugin->setPlaying(true);
    return plugin;
}

// The chord's keys on the first channel.
void playNotes(BenchmarkBlocks& blocks, const std::vector<int>& keys, bool on)
{
    for (int key : keys)
        blocks.note(0, key, on, kVelocity);
}
} // namespace

double ChordBenchmark::heldPercent(const BenchmarkSubject& subject, const Sound& sound, const std::vector<int>& notes,
                                   const Case& benchmarkCase)
{
    const std::unique_ptr<HostedPlugin> plugin = open(subject, sound, benchmarkCase);
    BenchmarkBlocks blocks(*plugin);
    playNotes(blocks, notes, true);
    // The settle stretch is rendered before the clock is read, so note onsets stay out of the
    // measure.
    blocks.seconds(benchmarkCase.settleSeconds);
    const double start = BenchmarkBlocks::threadCpuSeconds();
    blocks.seconds(benchmarkCase.seconds);
    const double cpu = BenchmarkBlocks::threadCpuSeconds() - start;
    // Example: 2.5 s of thread CPU over a 10 s case gives 25.
    return 100.0 * cpu / benchmarkCase.seconds;
}

ChordBenchmark::Rest ChordBenchmark::restAfter(const BenchmarkSubject& subject, const Sound& sound,
                                               const std::vector<int>& notes, double from, double to,
                                               const Case& benchmarkCase)
{
    const std::unique_ptr<HostedPlugin> plugin = open(subject, sound, benchmarkCase);
    BenchmarkBlocks blocks(*plugin);
    playNotes(blocks, notes, true);
    blocks.seconds(kReleaseAfterSeconds);
    // The note-offs arrive in the block after the one-second hold.
    playNotes(blocks, notes, false);
    // A sound that latches its notes keeps them until the hold is let go.
    if (subject.holdParameter >= 0 && plugin->getParameter(subject.holdParameter) > 0.0f)
        plugin->setParameter(subject.holdParameter, 0.0f);
    // The first `from` seconds after release are rendered untimed.
    blocks.seconds(from);
    Rest rest;
    const double start = BenchmarkBlocks::threadCpuSeconds();
    blocks.seconds(to - from, &rest.peak);
    // Example: from 5 to 7 with 0.1 s of CPU gives 5.
    rest.cpuPercent = 100.0 * (BenchmarkBlocks::threadCpuSeconds() - start) / (to - from);
    return rest;
}

std::string ChordBenchmark::programName(const BenchmarkSubject& subject, int program)
{
    HostSettings settings;
    // Default host settings with call recording off, since only a program name is read.
    settings.recordCalls = false;
    HostedPlugin plugin(subject.path, settings);
    return plugin.programName(program);
}
