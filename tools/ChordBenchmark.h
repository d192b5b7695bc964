#pragma once

#include <string>
#include <vector>

#include "tools/BenchmarkSubject.h"

// What the few voices musicians mostly play cost: a chord held on a sound,
// rendered offline as fast as the instance goes, and the same instance's
// CPU long after the chord's release.
class ChordBenchmark
{
public:
    struct Case
    {
        double sampleRate = 48000.0;
        int blockSize = 256;
        // Of the held chord, measured after its first settleSeconds.
        double seconds = 10.0;
        double settleSeconds = 0.5;
    };

    // What the instance plays: a program of its own bank (ours: a factory
    // program), or the subject's start chunk with these settings over it.
    struct Sound
    {
        int program = -1;
        std::vector<ParameterSetting> settings;
    };

    // CPU time per second of audio, in % of one core, while notes (on MIDI
    // channel 1) are held. Throws std::runtime_error when the plug-in cannot
    // be loaded or a setting does not show what it expects.
    static double heldPercent(const BenchmarkSubject& subject, const Sound& sound, const std::vector<int>& notes,
                              const Case& benchmarkCase);

    struct Rest
    {
        double cpuPercent = 0.0;
        double peak = 0.0;
    };
    // The chord held for a second and released (and the keyboard's hold,
    // where the sound latches notes, let go with it): the CPU and the peak
    // output from `from` to `to` seconds after the release.
    static Rest restAfter(const BenchmarkSubject& subject, const Sound& sound, const std::vector<int>& notes,
                          double from, double to, const Case& benchmarkCase);

    // The name of a program of the plug-in's bank.
    static std::string programName(const BenchmarkSubject& subject, int program);
};
