#include "tools/ChordBenchmark.h"

#include "tools/HostedPlugin.h"
#include "tools/OutputPeak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace
{
constexpr unsigned char kVelocity = 100;
constexpr double kReleaseAfterSeconds = 1.0;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// An instance playing the sound, offline: what it asks of its worker is
// served at its next block, on this thread, as an export would have it.
std::unique_ptr<HostedPlugin> open(const BenchmarkSubject& subject, const ChordBenchmark::Sound& sound,
                                   const ChordBenchmark::Case& benchmarkCase)
{
    HostSettings settings;
    settings.sampleRate = benchmarkCase.sampleRate;
    settings.blockSize = benchmarkCase.blockSize;
    settings.processLevel = kVstProcessLevelOffline;
    settings.recordCalls = false;
    auto plugin = std::make_unique<HostedPlugin>(subject.path, settings);
    if (sound.program >= 0)
    {
        plugin->dispatch(effSetProgram, 0, sound.program);
    }
    else
    {
        if (!subject.startChunk.empty() && plugin->setChunk(subject.startChunk, true) == 0)
            throw std::runtime_error(plugin->effectName() + " refused the benchmark's start patch");
        applySettings(*plugin, sound.settings);
    }
    plugin->resume();
    plugin->setPlaying(true);
    return plugin;
}

class Blocks
{
public:
    explicit Blocks(HostedPlugin& plugin)
        : m_plugin(plugin), m_frames(plugin.settings().blockSize),
          m_buffers(static_cast<std::size_t>(std::max(2, plugin.effect()->numOutputs) +
                                             std::max(0, plugin.effect()->numInputs)),
                    std::vector<float>(static_cast<std::size_t>(m_frames), 0.0f))
    {
        const int outputs = std::max(2, plugin.effect()->numOutputs);
        for (std::size_t i = 0; i < m_buffers.size(); ++i)
            (static_cast<int>(i) < outputs ? m_outputs : m_inputs).push_back(m_buffers[i].data());
        if (m_inputs.empty())
            m_inputs.push_back(nullptr);
    }

    void notes(const std::vector<int>& keys, bool on)
    {
        for (int key : keys)
        {
            VstMidiEvent event{};
            event.type = kVstMidiType;
            event.byteSize = sizeof(VstMidiEvent);
            event.midiData[0] = static_cast<char>(on ? 0x90 : 0x80);
            event.midiData[1] = static_cast<char>(key & 127);
            event.midiData[2] = static_cast<char>(on ? kVelocity : 64);
            m_events.push_back(event);
        }
    }

    // Renders seconds of audio; with peak, keeps the loudest output sample.
    // Zeros are told apart first, at a fraction of the cost of a peak: in a
    // rest the host's own work would otherwise weigh like the instance's.
    void seconds(double duration, double* peak = nullptr)
    {
        const long long count = std::llround(duration * m_plugin.settings().sampleRate / m_frames);
        for (long long i = 0; i < count; ++i)
        {
            m_plugin.processBlock(m_events, m_inputs.data(), m_outputs.data(), m_frames);
            m_events.clear();
            if (peak)
                *peak = std::max(*peak, outputPeak(m_buffers));
        }
    }

private:
    HostedPlugin& m_plugin;
    int m_frames;
    std::vector<std::vector<float>> m_buffers;
    std::vector<float*> m_outputs;
    std::vector<float*> m_inputs;
    std::vector<VstMidiEvent> m_events;
};
} // namespace

double ChordBenchmark::heldPercent(const BenchmarkSubject& subject, const Sound& sound, const std::vector<int>& notes,
                                   const Case& benchmarkCase)
{
    const std::unique_ptr<HostedPlugin> plugin = open(subject, sound, benchmarkCase);
    Blocks blocks(*plugin);
    blocks.notes(notes, true);
    blocks.seconds(benchmarkCase.settleSeconds);
    const double start = threadCpuSeconds();
    blocks.seconds(benchmarkCase.seconds);
    const double cpu = threadCpuSeconds() - start;
    return 100.0 * cpu / benchmarkCase.seconds;
}

ChordBenchmark::Rest ChordBenchmark::restAfter(const BenchmarkSubject& subject, const Sound& sound,
                                               const std::vector<int>& notes, double from, double to,
                                               const Case& benchmarkCase)
{
    const std::unique_ptr<HostedPlugin> plugin = open(subject, sound, benchmarkCase);
    Blocks blocks(*plugin);
    blocks.notes(notes, true);
    blocks.seconds(kReleaseAfterSeconds);
    blocks.notes(notes, false);
    // A sound that latches its notes keeps them until the hold is let go.
    if (subject.holdParameter >= 0 && plugin->getParameter(subject.holdParameter) > 0.0f)
        plugin->setParameter(subject.holdParameter, 0.0f);
    blocks.seconds(from);
    Rest rest;
    const double start = threadCpuSeconds();
    blocks.seconds(to - from, &rest.peak);
    rest.cpuPercent = 100.0 * (threadCpuSeconds() - start) / (to - from);
    return rest;
}

std::string ChordBenchmark::programName(const BenchmarkSubject& subject, int program)
{
    HostSettings settings;
    settings.recordCalls = false;
    HostedPlugin plugin(subject.path, settings);
    return plugin.programName(program);
}
