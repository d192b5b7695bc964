// A host that exports a session twice suspends the instance, resumes it and
// moves its position back to 0 before each export: the same notes (and the
// same input) then give the same samples, however long and whatever the
// session played before. Factory programs whose sound runs on its own: pink
// and white noise, free LFOs, random arpeggios, pans and steps, chorus sweeps
// and echoes, and the effect's input through resonators and a chorus.

#include "Source/parameters/ParameterIndices.h"
#include "tests/TestSignals.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"
#include "tools/HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 48000;
// Off the engine's tick grid, so that the voices render ahead of each block.
constexpr int kBlock = 1000;

// The factory's default bank: pink-noise wind through free LFOs and a
// chorus; white-noise surf on a free LFO; a random arpeggio with random
// filter steps, random pans and an echo; random filter steps on the host's
// bars, with chorus and echo.
constexpr int kNightWind = 99;
constexpr int kTidalSurf = 106;
constexpr int kDiceGarden = 86;
constexpr int kRandomSteps = 102;
// The effect's: its input through resonators that chord memory tunes to a
// minor ninth chord, with chorus.
constexpr int kMinorNineMemory = 11;

struct Take
{
    const Deliverable& deliverable;
    int program;
    // The host sets the clock the arpeggio steps on to the instance's own,
    // which runs free.
    bool ownClock = false;
};

const Take kTakes[] = {
    {instrumentDeliverable(), kNightWind},   {instrumentDeliverable(), kTidalSurf},
    {instrumentDeliverable(), kDiceGarden},  {instrumentDeliverable(), kDiceGarden, true},
    {instrumentDeliverable(), kRandomSteps}, {effectDeliverable(), kMinorNineMemory},
};

std::string nameOf(const Take& take)
{
    return std::string(take.deliverable.name) + " program " + std::to_string(take.program) +
           (take.ownClock ? ", own clock" : "");
}

struct Timed
{
    double second;
    int status, data1, data2;
};

// What is exported: a chord from the first sample, filled in a block that
// begins inside a tick, then a melody over its tail.
const std::vector<Timed> kExported = {
    {0.0, 0x90, 60, 100}, {0.05, 0x90, 64, 96}, {0.05, 0x90, 67, 90}, {0.9, 0x80, 60, 0}, {0.9, 0x80, 64, 0},
    {0.9, 0x80, 67, 0},   {1.0, 0x90, 62, 110}, {1.3, 0x90, 69, 80},  {1.6, 0x80, 62, 0}, {1.8, 0x80, 69, 0},
};
constexpr double kExportSeconds = 2.5;

void choose(HostedPlugin& plugin, const Take& take)
{
    plugin.dispatch(effSetProgram, 0, take.program);
    if (take.ownClock)
        plugin.setParameter(Param::TempoExternal, 0.0f);
}

std::unique_ptr<HostedPlugin> openOffline(const Take& take)
{
    HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    settings.processLevel = kVstProcessLevelOffline;
    settings.recordCalls = false;
    auto plugin = std::make_unique<HostedPlugin>(take.deliverable.libraryPath, settings);
    choose(*plugin, take);
    plugin->resume();
    plugin->setPlaying(true);
    return plugin;
}

// Left, then right. The input is two sines, in time with the song position.
std::vector<float> render(HostedPlugin& plugin, const std::vector<Timed>& script, double seconds)
{
    const int total = int(seconds * kRate);
    std::vector<float> out(2 * std::size_t(total));
    std::vector<float> left(kBlock), right(kBlock), inputLeft(kBlock), inputRight(kBlock);
    for (int done = 0; done < total; done += kBlock)
    {
        const int n = std::min(kBlock, total - done);
        std::vector<VstMidiEvent> events;
        for (const Timed& timed : script)
            if (const int frame = int(timed.second * kRate); frame >= done && frame < done + n)
                events.push_back(midiEvent(frame - done, timed.status, timed.data1, timed.data2));
        for (int k = 0; k < n; ++k)
        {
            const double t = (plugin.samplePosition() + k) / kRate;
            inputLeft[k] = float(0.3 * std::sin(2 * M_PI * 220.0 * t));
            inputRight[k] = float(0.3 * std::sin(2 * M_PI * 277.0 * t));
        }
        float* inputs[] = {inputLeft.data(), inputRight.data()};
        float* outputs[] = {left.data(), right.data()};
        plugin.processBlock(events, inputs, outputs, n);
        std::copy_n(left.data(), n, out.begin() + done);
        std::copy_n(right.data(), n, out.begin() + total + done);
    }
    return out;
}

// The session played on for a while: notes, one of them still held, the
// mod wheel and the bend left up.
void playOn(HostedPlugin& plugin, double seconds)
{
    const std::vector<Timed> played = {
        {0.05, 0x90, 48, 100}, {0.05, 0x90, 55, 90}, {0.3, 0xB0, 1, 90},
        {0.4, 0xE0, 0, 90},    {0.9, 0x80, 48, 0},   {1.0, 0x90, 72, 100},
    };
    render(plugin, played, seconds);
}

std::vector<float> exportAgain(HostedPlugin& plugin)
{
    plugin.suspend();
    plugin.locate(0.0);
    plugin.resume();
    return render(plugin, kExported, kExportSeconds);
}

} // namespace

TEST(RepeatedExport, TheSameNotesAfterASuspendAndAResumeGiveTheSameSamples)
{
    TemporaryHome home;
    for (const Take& take : kTakes)
    {
        std::unique_ptr<HostedPlugin> plugin = openOffline(take);
        playOn(*plugin, 1.7);
        const std::vector<float> first = exportAgain(*plugin);
        ASSERT_GT(peakOf(first), 0.02f) << nameOf(take);
        playOn(*plugin, 3.1);
        EXPECT_EQ(partingSecond(first, exportAgain(*plugin), kRate), -1.0) << nameOf(take);
        // Another instance, open for a different while before its export.
        std::unique_ptr<HostedPlugin> other = openOffline(take);
        playOn(*other, 0.4);
        EXPECT_EQ(partingSecond(first, exportAgain(*other), kRate), -1.0) << nameOf(take) << ", another instance";
    }
}

// Until its first block a new instance plays the program it opened with,
// and switches to the one the host chose there; the instance that played
// before is brought to the same place.
TEST(RepeatedExport, AResumedInstancePlaysAsANewOne)
{
    TemporaryHome home;
    for (const Take& take : kTakes)
    {
        std::unique_ptr<HostedPlugin> fresh = openOffline(take);
        const std::vector<float> first = render(*fresh, kExported, kExportSeconds);
        ASSERT_GT(peakOf(first), 0.02f) << nameOf(take);

        std::unique_ptr<HostedPlugin> played = openOffline(take);
        playOn(*played, 2.3);
        played->suspend();
        played->dispatch(effSetProgram, 0, 0);
        played->resume();
        render(*played, {}, 0.01);
        choose(*played, take);
        EXPECT_EQ(partingSecond(first, exportAgain(*played), kRate), -1.0) << nameOf(take);
    }
}
