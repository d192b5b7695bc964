// Each instance draws its random choices (noise seeds, random LFO steps,
// random arpeggios and pans) from a source of its own: offline, the same
// calls give the same samples in the first instance of a process and in a
// later one, and in instances rendering side by side on threads of their
// own.

#include "Source/parameters/ParameterIndices.h"
#include "tests/TestSignals.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"
#include "tools/HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr double kSeconds = 0.6;

// The factory's default bank: a random arpeggio with random filter steps,
// random pans and an echo; a pad with pink noise; random pitch steps; a hat
// of white noise.
constexpr int kDiceGarden = 86;
constexpr int kAmberBreath = 6;
constexpr int kDataChatter = 103;
constexpr int kClosedHat = 121;

std::unique_ptr<HostedPlugin> openOffline(int block)
{
    HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = block;
    settings.processLevel = kVstProcessLevelOffline;
    settings.recordCalls = false;
    auto plugin = std::make_unique<HostedPlugin>(instrumentDeliverable().libraryPath, settings);
    plugin->resume();
    return plugin;
}

// MIDI program changes to the patches in turn, each played, while the host
// moves the echo's lengths every few blocks. Left, then right.
std::vector<float> render(HostedPlugin& plugin, int block)
{
    struct Timed
    {
        double second;
        int status, data1, data2;
    };
    const Timed script[] = {
        {0.0, 0xC0, kDiceGarden, 0},   {0.01, 0x90, 60, 100}, {0.01, 0x90, 64, 100}, {0.01, 0x90, 67, 100},
        {0.2, 0x80, 60, 64},           {0.2, 0x80, 64, 64},   {0.2, 0x80, 67, 64},   {0.2, 0xC0, kAmberBreath, 0},
        {0.21, 0x90, 57, 110},         {0.33, 0x80, 57, 64},  {0.33, 0xC0, kDataChatter, 0},
        {0.34, 0x90, 62, 100},         {0.46, 0x80, 62, 64},  {0.46, 0xC0, kClosedHat, 0},
        {0.47, 0x90, 42, 120},         {0.51, 0x90, 42, 90},  {0.55, 0x90, 42, 127},
    };
    std::minstd_rand moves(9);
    const int total = int(kSeconds * kRate);
    const int moveEvery = std::max(2, 480 / block);
    std::vector<float> out(2 * std::size_t(total));
    std::vector<float> left(block), right(block);
    for (int done = 0, count = 0; done < total; done += block, ++count)
    {
        const int n = std::min(block, total - done);
        std::vector<VstMidiEvent> events;
        for (const Timed& timed : script)
            if (const int frame = int(timed.second * kRate); frame >= done && frame < done + n)
                events.push_back(midiEvent(frame - done, timed.status, timed.data1, timed.data2));
        if (count % moveEvery == 0)
        {
            plugin.setParameter(Param::DelayLengthLeft, float(moves() % 32) / 31.0f);
            plugin.setParameter(Param::DelayLengthRight, float(moves() % 32) / 31.0f);
        }
        float* outputs[] = {left.data(), right.data()};
        plugin.processBlock(events, nullptr, outputs, n);
        std::copy_n(left.data(), n, out.begin() + done);
        std::copy_n(right.data(), n, out.begin() + total + done);
    }
    return out;
}

} // namespace

TEST(InstanceRandom, TheSameCallsGiveTheSameSamplesInEveryInstanceOnEveryThread)
{
    TemporaryHome home;
    constexpr int kThreads = 16;
    for (const int block : {512, 7})
    {
        // The first instance of the process, and then three more, each
        // rendering after the ones before it; all stay open.
        std::vector<std::unique_ptr<HostedPlugin>> earlier;
        std::vector<float> first;
        for (int instance = 0; instance < 4; ++instance)
        {
            earlier.push_back(openOffline(block));
            const std::vector<float> rendered = render(*earlier.back(), block);
            if (instance == 0)
                first = rendered;
            EXPECT_EQ(partingSecond(first, rendered, kRate), -1.0)
                << "instance " << instance + 1 << ", blocks of " << block;
        }
        ASSERT_GT(peakOf(first), 0.02f) << block;

        // Instances rendering at once, one per thread.
        std::vector<std::unique_ptr<HostedPlugin>> plugins;
        for (int t = 0; t < kThreads; ++t)
            plugins.push_back(openOffline(block));
        std::vector<std::vector<float>> renders(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    ++ready;
                    while (ready.load() < kThreads)
                        std::this_thread::yield();
                    renders[t] = render(*plugins[t], block);
                });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(partingSecond(first, renders[t], kRate), -1.0) << "thread " << t << ", blocks of " << block;
    }
}
