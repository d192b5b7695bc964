// A host that forks once the plug-in is loaded: the child has none of the
// parent's threads, the program change worker's included, and whatever the
// child does with the instances it inherited or opens must return.

#include "Source/parameters/ParameterIndices.h"
#include "Source/patchtree/PatchTree.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/UserMidiBank.h"
#include "tools/HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Far beyond what any of it takes, even sanitized on a loaded machine: a
// child still running then has hung.
constexpr unsigned kWatchdogSeconds = 300;

// Runs the steps in a forked child and answers how it ended: true when it
// returned from every step and exited with success.
bool returnsInAChild(const std::function<bool()>& steps)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        alarm(kWatchdogSeconds);
        bool done = false;
        try
        {
            done = steps();
        }
        catch (...)
        {
        }
        // No exit handlers: they belong to the parent's test run.
        _exit(done ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ForkedHost : public ::testing::Test
{
protected:
    void SetUp() override { writeUserMidiBank(home.path(), deliverable, {{"Slow", {{"DelayTempo", "60"}}, 3}}); }

    std::unique_ptr<HostedPlugin> open(VstInt32 processLevel)
    {
        HostSettings settings;
        settings.sampleRate = 48000.0;
        settings.blockSize = 128;
        settings.processLevel = processLevel;
        settings.recordCalls = false;
        auto plugin = std::make_unique<HostedPlugin>(deliverable.libraryPath, settings);
        plugin->resume();
        return plugin;
    }

    static void play(HostedPlugin& plugin, int blocks, std::vector<VstMidiEvent> midi = {})
    {
        std::vector<float> left(128), right(128);
        float* outputs[] = {left.data(), right.data()};
        for (int block = 0; block < blocks; ++block)
        {
            plugin.processBlock(midi, nullptr, outputs, 128);
            midi.clear();
        }
    }

    TemporaryHome home;
    const Deliverable& deliverable = instrumentDeliverable();
};
} // namespace

TEST_F(ForkedHost, TheChildProcessesOfflineOpensAnInstanceChangesProgramAndClosesWhileTheParentsWorkerWasBusy)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker cannot follow a forked child that starts threads";
#endif
    // An instance whose worker has served it, and another one keeping the
    // worker busy with program changes and echo memory when the fork comes.
    std::unique_ptr<HostedPlugin> played = open(0);
    play(*played, 40, {midiEvent(0, 0x90, 60, 100)});
    std::unique_ptr<HostedPlugin> busy = open(0);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread busyThread(
        [&]
        {
            for (int count = 0; !stop; ++count)
            {
                busy->setParameter(Param::DelayLengthLeft, float(count % 32) / 31.0f);
                play(*busy, 1, {midiEvent(0, 0xC0, 3), midiEvent(1, 0x90, 48 + count % 24, 100)});
                ++blocks;
            }
        });
    while (blocks < 20)
        std::this_thread::yield();

    const bool returned = returnsInAChild(
        [&]
        {
            // The echo asks for more memory, then a block offline.
            played->setProcessLevel(kVstProcessLevelOffline);
            played->setParameter(Param::DelayTempo, 0.0f);
            played->setParameter(Param::DelayLengthLeft, 1.0f);
            play(*played, 20);
            // A new instance, offline, with a MIDI program change.
            std::unique_ptr<HostedPlugin> fresh = open(kVstProcessLevelOffline);
            play(*fresh, 20, {midiEvent(0, 0x90, 64, 100), midiEvent(5, 0xC0, 3)});
            play(*fresh, 20);
            // The program's tempo, 60 of 31..192.
            const bool changed = std::fabs(fresh->getParameter(Param::DelayTempo) - 29.0f / 161.0f) < 1e-6f;
            fresh.reset();
            played.reset();
            // The busy one's thread is not in the child: it is closed here alone.
            busy.reset();
            return changed;
        });

    stop = true;
    busyThread.join();
    EXPECT_TRUE(returned);
    // The parent's worker still serves.
    play(*played, 20, {midiEvent(0, 0xC0, 3)});
}

TEST_F(ForkedHost, ChildrenForkedWhileOtherThreadsOpenCloseAndSaveOpenAndCloseAnInstance)
{
#if defined(__SANITIZE_ADDRESS__)
    // Seen: a child waiting for ever in the checker's allocator.
    GTEST_SKIP() << "the address checker's allocator takes no lock across a fork: a child forked while another "
                    "thread allocates may wait on it for ever";
#endif
    // The plug-in's code in this process, as the parent's threads use it:
    // one opens and closes an instance that is often the only one, so that
    // its close saves and lets the configuration go; the other rescans the
    // library, saves and changes the sample rate with an instance of its own.
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread alone(
        [&]
        {
            for (int round = 0; !stop; ++round, ++rounds)
            {
                PluginInstance plugin;
                plugin->getConfiguration()->setHold2Scale(static_cast<float>(round % 5));
            }
        });
    std::thread saving(
        [&]
        {
            for (int round = 0; !stop; ++round, ++rounds)
            {
                PluginInstance plugin;
                Configuration& configuration = *plugin->getConfiguration();
                configuration.getPatchTree()->rebuild(std::string(), true);
                plugin->setSampleRate(static_cast<float>(32000 + 1000 * (round % 9)));
                configuration.setDamperScale(static_cast<float>(round % 3) / 2.0f);
                configuration.save();
            }
        });

    int finished = 0;
    constexpr int kChildren = 20;
    for (int child = 0; child < kChildren; ++child)
    {
        // Each fork at another moment of the parent's work.
        for (const int seen = rounds; rounds == seen;)
            std::this_thread::yield();
        finished += returnsInAChild(
            []
            {
                PluginInstance plugin;
                plugin->setSampleRate(44100.0f);
                plugin->getConfiguration()->getPatchTree()->rebuild(std::string(), true);
                plugin.close();
                return true;
            });
    }
    stop = true;
    alone.join();
    saving.join();
    EXPECT_EQ(finished, kChildren);
}

TEST_F(ForkedHost, TheChildClosesTheLastInstanceWhoseWorkerStayedInTheParent)
{
    std::unique_ptr<HostedPlugin> played = open(0);
    play(*played, 40, {midiEvent(0, 0x90, 60, 100), midiEvent(0, 0xC0, 3)});
    EXPECT_TRUE(returnsInAChild(
        [&]
        {
            played.reset();
            return true;
        }));
}
