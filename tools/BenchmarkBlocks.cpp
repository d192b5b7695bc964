/*
 * Plays a hosted instance block by block for the benchmarks: note queues MIDI events, block hands
 * them with the channel buffers to processBlock and empties the queue, and seconds repeats block
 * over a span of time. Buffers run outputs first, then inputs, and the peak reads only the first
 * two.
 */
#include "tools/BenchmarkBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

// At least two output buffers exist even if the instance reports fewer, so the two the peak reads
// are always there; each holds one block of frames.
BenchmarkBlocks::BenchmarkBlocks(HostedPlugin& plugin)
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

void BenchmarkBlocks::note(int channel, int key, bool on, int velocity)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    // The channel is masked to 0..15, so channel 17 with note on gives status 0x91; note-off
    // always sends velocity 64.
    event.midiData[0] = static_cast<char>((on ? 0x90 : 0x80) | (channel & 15));
    event.midiData[1] = static_cast<char>(key & 127);
    event.midiData[2] = static_cast<char>(on ? velocity & 127 : 64);
    m_events.push_back(event);
}

double BenchmarkBlocks::block(bool withPeak)
{
    m_plugin.processBlock(m_events, m_inputs.data(), m_outputs.data(), m_frames);
    // Cleared so each queued event reaches exactly one block.
    m_events.clear();
    return withPeak ? outputPeak() : 0.0;
}

void BenchmarkBlocks::seconds(double duration, double* peak)
{
    // 2 s at 48000 Hz in 512-frame blocks is 187.5, rounded to 188 blocks.
    const long long count = std::llround(duration * m_plugin.settings().sampleRate / m_frames);
    for (long long i = 0; i < count; ++i)
    {
        const double p = block(peak != nullptr);
        // Never reset here: the caller's starting value is the floor.
        if (peak)
            *peak = std::max(*peak, p);
    }
}

HostSettings BenchmarkBlocks::settings(double sampleRate, int blockSize)
{
    HostSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    settings.recordCalls = false;
    return settings;
}

double BenchmarkBlocks::threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double BenchmarkBlocks::outputPeak() const
{
    std::uint32_t bits = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (float sample : m_buffers[c])
        {
            std::uint32_t word;
            std::memcpy(&word, &sample, sizeof word);
            bits |= word;
        }
    // With the sign bit masked off, the OR of all bit patterns is zero only when every sample is
    // +0 or -0, and then the fabs pass is skipped.
    if ((bits & 0x7FFFFFFFu) == 0)
        return 0.0;
    double peak = 0.0;
    for (std::size_t c = 0; c < 2; ++c)
        for (float sample : m_buffers[c])
            peak = std::max(peak, std::fabs(static_cast<double>(sample)));
    return peak;
}
