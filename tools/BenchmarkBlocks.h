#pragma once

#include "tools/HostedPlugin.h"

#include <vector>

// Blocks of an instance as the benchmarks play them: buffers for all its
// channels, the MIDI of the next block, and the output's peak where asked.
class BenchmarkBlocks
{
public:
    explicit BenchmarkBlocks(HostedPlugin& plugin);

    void note(int channel, int key, bool on, int velocity = 100);
    // One block; its peak output where asked, else 0.
    double block(bool withPeak = true);
    // Renders seconds of audio; with peak, keeps the loudest output sample.
    void seconds(double duration, double* peak = nullptr);

    // The calling thread's CPU time.
    static double threadCpuSeconds();
    // How the benchmarks host an instance: at this rate and block size,
    // without a record of its calls.
    static HostSettings settings(double sampleRate, int blockSize);

private:
    // Silence is told apart first, at a fraction of the cost: in a rest the
    // benchmark's own work would otherwise weigh like the instance's.
    double outputPeak() const;

    HostedPlugin& m_plugin;
    int m_frames;
    std::vector<std::vector<float>> m_buffers;
    std::vector<float*> m_outputs;
    std::vector<float*> m_inputs;
    std::vector<VstMidiEvent> m_events;
};
