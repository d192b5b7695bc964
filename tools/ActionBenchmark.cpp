#include "tools/ActionBenchmark.h"

#include "tools/BenchmarkBlocks.h"
#include "tools/HostedPlugin.h"
#include "tools/RenderStatistics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace
{
// The chord sounds this long before the action, time for whatever an
// instance does once after it starts playing.
constexpr double kChordSeconds = 0.25;
// The worker loads a patch in milliseconds; this long without the switch
// is a program change that never came.
constexpr double kSwitchTimeoutSeconds = 2.0;
constexpr int kChord[] = {48, 55, 60, 64, 67};
constexpr const char* kEmptyProgram = "empty";
// Ours: a host's edit buffer, which MIDI does not reach.
constexpr int kEditBufferProgram = 127;

// The blocks of one instance, at the audio's pace, each timed.
class PacedBlocks
{
public:
    PacedBlocks(HostedPlugin& plugin)
        : m_plugin(plugin), m_frames(plugin.settings().blockSize), m_rate(plugin.settings().sampleRate),
          m_buffers(static_cast<std::size_t>(std::max(2, plugin.effect()->numOutputs) +
                                             std::max(0, plugin.effect()->numInputs)),
                    std::vector<float>(static_cast<std::size_t>(m_frames), 0.0f)),
          m_start(std::chrono::steady_clock::now())
    {
        const int outputs = std::max(2, plugin.effect()->numOutputs);
        for (std::size_t i = 0; i < m_buffers.size(); ++i)
            (static_cast<int>(i) < outputs ? m_outputs : m_inputs).push_back(m_buffers[i].data());
        if (m_inputs.empty())
            m_inputs.push_back(nullptr);
        m_events.reserve(16);
    }

    void midi(int status, int data1, int data2)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(data1);
        event.midiData[2] = static_cast<char>(data2);
        m_events.push_back(event);
    }

    // Renders one block, after waiting for its time to come, and answers its
    // render time, with that of a host call made just before it, as a share
    // of its duration.
    double block(const std::function<void()>& call = {})
    {
        std::this_thread::sleep_until(m_start + std::chrono::duration<double>(m_rendered / m_rate));
        const auto before = std::chrono::steady_clock::now();
        if (call)
            call();
        m_plugin.processBlock(m_events, m_inputs.data(), m_outputs.data(), m_frames);
        const auto after = std::chrono::steady_clock::now();
        m_events.clear();
        m_rendered += m_frames;
        return std::chrono::duration<double>(after - before).count() * m_rate / m_frames;
    }

    double seconds() const { return m_rendered / m_rate; }

private:
    HostedPlugin& m_plugin;
    int m_frames;
    double m_rate;
    std::vector<std::vector<float>> m_buffers;
    std::vector<float*> m_inputs;
    std::vector<float*> m_outputs;
    std::vector<VstMidiEvent> m_events;
    std::chrono::steady_clock::time_point m_start;
    double m_rendered = 0.0;
};

double worstOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

bool holdsPatch(const std::string& name)
{
    return !name.empty() && name != kEmptyProgram;
}

HostSettings hostSettings(const ActionBenchmark::Case& c)
{
    HostSettings settings = BenchmarkBlocks::settings(c.sampleRate, c.blockSize);
    settings.processLevel = kVstProcessLevelRealtime;
    return settings;
}

// The programs holding a patch that the change may reach, by number, but
// the one a fresh instance plays. A plug-in that names only the program it
// plays (the peer) has each selected once.
std::vector<int> otherPrograms(const BenchmarkSubject& subject, const ActionBenchmark::Case& c)
{
    HostedPlugin plugin(subject.path, hostSettings(c));
    const int playing = static_cast<int>(plugin.dispatch(effGetProgram));
    const int count = subject.programChangeByMidi ? std::min(plugin.effect()->numPrograms, kEditBufferProgram)
                                                  : plugin.effect()->numPrograms;
    std::vector<int> programs;
    for (int program = 0; program < count; ++program)
        if (program != playing && holdsPatch(plugin.programName(program)))
            programs.push_back(program);
    if (!programs.empty())
        return programs;
    for (int program = 0; program < count; ++program)
    {
        plugin.dispatch(effSetProgram, 0, program);
        if (program != playing && holdsPatch(plugin.programName()))
            programs.push_back(program);
    }
    return programs;
}

// While it lives, the thread runs at a real-time priority, as a host's
// audio thread does, where the system allows it: another process's work
// then cannot take its core mid-block. Threads the instance starts meanwhile
// would inherit it: it is taken once the instance is resumed.
class RealTimePriority
{
public:
    RealTimePriority()
    {
        pthread_getschedparam(pthread_self(), &m_policy, &m_parameters);
        sched_param raised{};
        raised.sched_priority = kPriority;
        m_raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised) == 0;
    }
    ~RealTimePriority()
    {
        if (m_raised)
            pthread_setschedparam(pthread_self(), m_policy, &m_parameters);
    }
    RealTimePriority(const RealTimePriority&) = delete;
    RealTimePriority& operator=(const RealTimePriority&) = delete;

    bool raised() const { return m_raised; }

private:
    // Below the system's own real-time threads.
    static constexpr int kPriority = 40;
    int m_policy = SCHED_OTHER;
    sched_param m_parameters{};
    bool m_raised = false;
};

struct Repeat
{
    double own = 0.0;
    double after = 0.0;
    bool realTime = false;
};

// Plays blocks from the program change until the one that plays the new
// patch, which is the change's own block.
double untilSwitched(PacedBlocks& blocks, const std::atomic<int>& displayUpdates)
{
    const double timeout = blocks.seconds() + kSwitchTimeoutSeconds;
    for (;;)
    {
        const int before = displayUpdates.load();
        const double share = blocks.block();
        if (displayUpdates.load() != before)
            return share;
        if (blocks.seconds() > timeout)
            throw std::runtime_error("a MIDI program change was not played within 2 s");
    }
}

Repeat runOnce(const BenchmarkSubject& subject, ActionBenchmark::Action action, const ActionBenchmark::Case& c,
               const std::vector<int>& programs, std::mt19937& random)
{
    // Outlives the instance, which may call the host as it closes.
    std::atomic<int> displayUpdates{0};
    HostedPlugin plugin(subject.path, hostSettings(c));
    plugin.setCallObserver([&](VstInt32 opcode, VstInt32, VstIntPtr, void*, float, VstIntPtr&) {
        if (opcode == audioMasterUpdateDisplay)
            ++displayUpdates;
        return false;
    });
    plugin.resume();
    plugin.setPlaying(true);
    RealTimePriority priority;
    PacedBlocks blocks(plugin);
    for (int note : kChord)
        blocks.midi(0x90, note, 100);
    while (blocks.seconds() < kChordSeconds)
        blocks.block();

    Repeat repeat;
    repeat.realTime = priority.raised();
    std::string expectedName;
    switch (action)
    {
    case ActionBenchmark::Action::ProgramChange:
    {
        std::uniform_int_distribution<std::size_t> pick(0, programs.size() - 1);
        const int program = programs[pick(random)];
        expectedName = plugin.programName(program);
        if (subject.programChangeByMidi)
        {
            blocks.midi(0xC0, program, 0);
            repeat.own = untilSwitched(blocks, displayUpdates);
        }
        else
        {
            repeat.own = blocks.block([&] { plugin.dispatch(effSetProgram, 0, program); });
        }
        break;
    }
    case ActionBenchmark::Action::EveryParameter:
    {
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int index = 0; index < plugin.effect()->numParams; ++index)
            plugin.setParameter(index, value(random));
        repeat.own = blocks.block();
        break;
    }
    case ActionBenchmark::Action::WaveChange:
    {
        const float step = 1.0f / static_cast<float>(subject.waveCount - 1);
        const int current = static_cast<int>(plugin.getParameter(subject.waveParameter) / step + 0.5f);
        std::uniform_int_distribution<int> pick(1, subject.waveCount - 1);
        const int wave = (current + pick(random)) % subject.waveCount;
        plugin.setParameter(subject.waveParameter, static_cast<float>(wave) * step);
        repeat.own = blocks.block();
        break;
    }
    }
    for (int b = 0; b < c.blocksAfter; ++b)
        repeat.after = std::max(repeat.after, blocks.block());
    if (!expectedName.empty() && plugin.programName() != expectedName)
        throw std::runtime_error(plugin.effectName() + " plays \"" + plugin.programName() + "\" after a change to \"" +
                                 expectedName + "\"");
    plugin.setPlaying(false);
    return repeat;
}
} // namespace

double ActionBenchmark::Result::worst() const
{
    return std::max(worstOwn(), worstAfter());
}

double ActionBenchmark::Result::worstOwn() const
{
    return worstOf(own);
}

double ActionBenchmark::Result::medianOwn() const
{
    return RenderStatistics::median(own);
}

double ActionBenchmark::Result::worstAfter() const
{
    return worstOf(after);
}

double ActionBenchmark::Result::medianAfter() const
{
    return RenderStatistics::median(after);
}

const char* ActionBenchmark::name(Action action)
{
    switch (action)
    {
    case Action::ProgramChange:
        return "program change";
    case Action::EveryParameter:
        return "every parameter at once";
    case Action::WaveChange:
        return "oscillator 1's wave";
    }
    return "";
}

bool ActionBenchmark::applies(const BenchmarkSubject& subject, Action action)
{
    return action != Action::WaveChange || (subject.waveParameter >= 0 && subject.waveCount > 1);
}

ActionBenchmark::Result ActionBenchmark::run(const BenchmarkSubject& subject, Action action,
                                             const Case& benchmarkCase)
{
    Result result;
    std::mt19937 random(benchmarkCase.seed);
    std::vector<int> programs;
    if (action == Action::ProgramChange)
    {
        programs = otherPrograms(subject, benchmarkCase);
        if (programs.empty())
            throw std::runtime_error(subject.label + " lists no other program holding a patch");
    }
    for (int r = 0; r < benchmarkCase.repeats; ++r)
    {
        const Repeat repeat = runOnce(subject, action, benchmarkCase, programs, random);
        result.own.push_back(repeat.own);
        result.after.push_back(repeat.after);
        result.realTime = r == 0 ? repeat.realTime : result.realTime && repeat.realTime;
    }
    return result;
}
