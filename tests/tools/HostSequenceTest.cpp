// Random but valid host sessions through the command-line host: instances of
// both deliverables opened and closed side by side, sample rates and block
// sizes (1 to 4096) changed while suspended, suspends and resumes, blocks of
// MIDI and audio, programs, chunks, parameters, texts and editor-less idle.
// Every call keeps its promise and nothing leaks or overruns
// (AddressSanitizer). Bounded in count and time so the suite stays quick.

#include "dsp/RandomSource.h"
#include "tools/HostedPlugin.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The step count is capped at kMaxSteps and, once kMinSteps have run, also by kMaxDuration of wall
// time.
constexpr int kMaxSteps = 1000;
// A loaded machine still runs this many steps, however long they take.
constexpr int kMinSteps = 250;
constexpr auto kMaxDuration = std::chrono::seconds(6);
// At most this many instances are open at once, and the session opens a new one whenever none is
// open.
constexpr int kMaxInstances = 3;
// The largest block size any draw makes; randomBlockSize returns a value from 1 up to this.
constexpr int kMaxBlockSize = 4096;

// The test's own draws, seeded per run.
RandomSource testRandom;

// Draws a number from 0 to n - 1, or returns 0 when n is 0 or less, so callers may pass an empty
// count.
int below(int n)
{
    return n > 0 ? testRandom.next() % n : 0;
}

// Small blocks, powers of two and odd sizes alike.
int randomBlockSize()
{
    // Case 0 gives 1 to 16 and case 1 a power of two from 1 to 4096, while cases 2 and 3, half of
    // all draws, give any size from 1 to 4096.
    switch (below(4))
    {
    case 0:
        return 1 + below(16);
    case 1:
        return 1 << below(13);
    default:
        return 1 + below(kMaxBlockSize);
    }
}

double randomSampleRate()
{
    static const double kRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    // Picks one of the eight rates, each with equal chance.
    return kRates[below(sizeof kRates / sizeof kRates[0])];
}

// One instance and what the host knows of it.
struct Instance
{
    // Each instance starts with its own random sample rate and block size, and process later draws
    // its frame counts within that block size.
    Instance(const char* path, bool isInstrument) : isInstrument(isInstrument)
    {
        HostSettings settings;
        settings.sampleRate = randomSampleRate();
        settings.blockSize = randomBlockSize();
        plugin = std::make_unique<HostedPlugin>(path, settings);
    }

    bool isInstrument;
    std::unique_ptr<HostedPlugin> plugin;
};

class Session
{
public:
    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        // Runs at least kMinSteps, then keeps going until kMaxSteps or kMaxDuration is reached,
        // whichever comes first.
        for (m_step = 0;
             m_step < kMinSteps || (m_step < kMaxSteps && std::chrono::steady_clock::now() - start < kMaxDuration);
             ++m_step)
        {
            // An empty session always opens an instance, so the pick below never draws from an
            // empty list; otherwise there is a 1 in 40 chance of opening one while under
            // kMaxInstances.
            if (m_instances.empty() || (m_instances.size() < kMaxInstances && below(40) == 0))
                open();
            Instance& instance = *m_instances[static_cast<std::size_t>(below(static_cast<int>(m_instances.size())))];
            step(instance);
            // An ASSERT inside a helper returns only from that helper, so the session checks here
            // and stops instead of stepping on after a fatal failure.
            if (::testing::Test::HasFatalFailure())
                return;
            // There is a 1 in 60 chance of closing any instance, possibly the last one, in which
            // case the next step opens a new one.
            if (below(60) == 0)
                close(below(static_cast<int>(m_instances.size())));
        }
        // Every instance still open is closed before the session ends, so each close also runs
        // under the sanitizer.
        while (!m_instances.empty())
            close(0);
    }

    int steps() const { return m_step; }
    int blocks() const { return m_blocks; }

private:
    void open()
    {
        const bool instrument = below(2) == 0;
        m_instances.push_back(std::make_unique<Instance>(
            instrument ? ZENTROVA_INSTRUMENT_PLUGIN_PATH : ZENTROVA_EFFECT_PLUGIN_PATH, instrument));
        AEffect* effect = m_instances.back()->plugin->effect();
        // Both deliverables have two outputs, but only the effect takes two inputs; process relies
        // on this when it passes either inputs or null.
        ASSERT_EQ(effect->numOutputs, 2);
        ASSERT_EQ(effect->numInputs, instrument ? 0 : 2);
    }

    void close(int index)
    {
        m_instances.erase(m_instances.begin() + index);
    }

    void step(Instance& instance)
    {
        HostedPlugin& plugin = *instance.plugin;
        // There are twelve equally likely choices: processing takes three, parameters and the idle
        // calls take two each, and the rest take one each.
        switch (below(12))
        {
        case 0:
            if (plugin.isResumed())
                plugin.suspend();
            else
                plugin.resume();
            break;
        case 1:
            // The sample rate and block size change only while the plug-in is suspended.
            if (!plugin.isResumed())
            {
                plugin.setSampleRate(randomSampleRate());
                plugin.setBlockSize(randomBlockSize());
            }
            break;
        case 2:
        case 3:
        case 4:
            if (plugin.isResumed())
                process(instance);
            break;
        case 5:
            programs(plugin);
            break;
        case 6:
            chunks(plugin);
            break;
        case 7:
        case 8:
            parameters(plugin);
            break;
        case 9:
            texts(plugin);
            break;
        default:
            plugin.dispatch(effEditIdle);
            plugin.dispatch(effIdle);
            break;
        }
    }

    void process(Instance& instance)
    {
        HostedPlugin& plugin = *instance.plugin;
        // Frames run from 1 to the instance's current block size, so a block never exceeds the
        // size that was set.
        const int frames = 1 + below(plugin.settings().blockSize);
        std::vector<VstMidiEvent> events;
        for (int count = below(6); count > 0; --count)
        {
            static const unsigned char kStatus[] = {0x90, 0x80, 0xB0, 0xE0, 0xD0, 0xA0, 0xC0};
            // Each event's delta lies within the block, and the sort below puts the events in
            // ascending order of delta.
            const int delta = below(frames);
            // Picks one of seven status kinds and puts a channel from 0 to 15 in the low four
            // bits.
            const int status = kStatus[below(sizeof kStatus)] | below(16);
            const int data1 = below(128);
            events.push_back(midiEvent(delta, status, data1, below(128)));
        }
        std::sort(events.begin(), events.end(),
                  [](const VstMidiEvent& a, const VstMidiEvent& b) { return a.deltaFrames < b.deltaFrames; });
        // One buffer holds four channels of frames each, in the order left input, right input,
        // left output, right output; the left input carries a sine and the rest starts at zero.
        m_buffers.assign(4 * static_cast<std::size_t>(frames), 0.0f);
        for (int i = 0; i < frames; ++i)
            m_buffers[static_cast<std::size_t>(i)] = 0.25f * std::sin(0.05f * static_cast<float>(i));
        float* inputs[] = {m_buffers.data(), m_buffers.data() + frames};
        float* outputs[] = {m_buffers.data() + 2 * frames, m_buffers.data() + 3 * frames};
        plugin.setPlaying(below(4) != 0);
        plugin.processBlock(events, instance.isInstrument ? nullptr : inputs, outputs, frames);
        // The two output channels sit end to end in m_buffers, so 2 * frames samples read from
        // outputs[0] cover both channels.
        for (int i = 0; i < 2 * frames; ++i)
            ASSERT_TRUE(std::isfinite(outputs[0][i])) << "step " << m_step << ", sample " << i;
        ++m_blocks;
    }

    void programs(HostedPlugin& plugin)
    {
        // Programs 0 to 127 are drawn, and whatever was set, the current program must read back
        // within that range.
        const int program = below(128);
        plugin.dispatch(effSetProgram, 0, program);
        const VstIntPtr current = plugin.dispatch(effGetProgram);
        ASSERT_TRUE(current >= 0 && current < 128) << current;
        char name[256] = {};
        plugin.dispatch(effGetProgramName, 0, 0, name);
        // Program names must stay under 25 characters, both for the chosen program and for one
        // picked by index.
        ASSERT_LT(std::strlen(name), 25u);
        if (below(3) == 0)
        {
            char newName[] = "Step program";
            plugin.dispatch(effSetProgramName, 0, 0, newName);
        }
        char indexed[256] = {};
        plugin.dispatch(effGetProgramNameIndexed, below(128), 0, indexed);
        ASSERT_LT(std::strlen(indexed), 25u);
    }

    void chunks(HostedPlugin& plugin)
    {
        const bool programOnly = below(2) == 0;
        // A chunk taken from an instance must load back into that same instance, whether as a bank
        // or as a single program.
        const std::vector<unsigned char> chunk = plugin.getChunk(programOnly);
        ASSERT_FALSE(chunk.empty());
        ASSERT_EQ(plugin.setChunk(chunk, programOnly), 1) << "step " << m_step;
        // A chunk of another instance, of either deliverable, reads too.
        const Instance& other = *m_instances[static_cast<std::size_t>(below(static_cast<int>(m_instances.size())))];
        ASSERT_EQ(plugin.setChunk(other.plugin->getChunk(true), true), 1) << "step " << m_step;
    }

    void parameters(HostedPlugin& plugin)
    {
        for (int count = 1 + below(8); count > 0; --count)
        {
            const int index = below(155);
            // Values are thousandths from 0 to 1, and each must read back exactly.
            const float value = static_cast<float>(below(1001)) / 1000.0f;
            plugin.setParameter(index, value);
            ASSERT_EQ(plugin.getParameter(index), value) << index;
        }
    }

    void texts(HostedPlugin& plugin)
    {
        // Indices reach 159, past the 0 to 154 range that the parameter step draws, so texts are
        // also asked for beyond that range; every text must stay under 64 characters.
        const int index = below(160);
        for (const std::string& text : {plugin.parameterName(index), plugin.parameterLabel(index),
                                        plugin.parameterDisplay(index)})
            ASSERT_LT(text.size(), 64u) << index;
        ASSERT_FALSE(plugin.effectName().empty());
        // Asks about one capability by name and one unknown name; the test checks only that the
        // calls return.
        plugin.canDo(below(2) ? "receiveVstMidiEvent" : "nonsense");
        plugin.dispatch(effGetVstVersion);
        plugin.dispatch(effGetTailSize);
    }

    std::vector<std::unique_ptr<Instance>> m_instances;
    std::vector<float> m_buffers;
    int m_step = 0;
    int m_blocks = 0;
};
} // namespace

TEST(HostSequence, RandomValidSessionsKeepEveryPromise)
{
    TemporaryHome home;
    // The fixed seed makes each run draw the same sequence of steps, and the whole session runs
    // inside a TemporaryHome.
    testRandom = RandomSource(20240707);
    Session session;
    session.run();
    // kMinSteps guarantees at least 250 steps unless a fatal failure ends the run early, so 200 or
    // fewer shows an early stop.
    EXPECT_GT(session.steps(), 200);
    EXPECT_GT(session.blocks(), 10);
}
