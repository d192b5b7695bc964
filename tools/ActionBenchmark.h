#pragma once

#include <string>
#include <vector>

#include "tools/BenchmarkSubject.h"

// What one action a musician or a host takes costs the audio thread: a
// fresh instance on the program it opens with, processing in real time, a
// five-note chord held, then the action, and the time of the block that
// takes it and of the blocks after it, against the block's duration. Each
// repeat opens an instance of its own, so that a first-time cost counts
// every time. The blocks run at the audio's pace, as in a host: a worker
// thread of the instance gets the time it would have there.
class ActionBenchmark
{
public:
    enum class Action
    {
        // A change to another program the instance lists, chosen at random;
        // its own block is the one that plays the new patch first.
        ProgramChange,
        // Every parameter set to a random value before one block.
        EveryParameter,
        // Oscillator 1's wave set to another one, chosen at random.
        WaveChange
    };

    struct Case
    {
        double sampleRate = 48000.0;
        int blockSize = 64;
        int repeats = 60;
        // Blocks measured after the action's own.
        int blocksAfter = 8;
        // Of the random choices: the same each run, so that runs compare.
        unsigned seed = 76;
    };

    struct Result
    {
        // Shares of the block's duration, one per repeat: the action's own
        // block, and the worst of the blocks after it.
        std::vector<double> own;
        std::vector<double> after;
        // Whether every repeat's blocks ran at a real-time priority.
        bool realTime = false;
        double worst() const;
        double worstOwn() const;
        double medianOwn() const;
        double worstAfter() const;
        double medianAfter() const;
    };

    static const char* name(Action action);
    // Whether the subject can take the action at all.
    static bool applies(const BenchmarkSubject& subject, Action action);

    // Throws std::runtime_error when the plug-in cannot be loaded, lists no
    // other program holding a patch for a program change, or does not play
    // the program it was asked for.
    static Result run(const BenchmarkSubject& subject, Action action, const Case& benchmarkCase);
};
