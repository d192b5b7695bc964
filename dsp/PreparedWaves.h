#pragma once

#include "dsp/AlignedMemory.h"
#include "dsp/ForkSafe.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// A few table sets of user waves, each the stepped and the finished tables
// of one wave's 256 samples at one host rate, made by any thread but the
// audio thread and read by the audio thread's oscillators. A set is
// rewritten only while no oscillator reads it: the audio thread claims the
// set it reads, and releases it when the oscillator takes another wave,
// without waiting or allocating; a thread that makes a set takes one no
// oscillator reads, or makes none.
class PreparedWaves
{
public:
    // An instance's own: two oscillators read one each while the next
    // patch's two are made.
    static constexpr int kSets = 4;
    static constexpr int kWaveSamples = 256;

    struct Tables
    {
        const float* stepped;
        const float* finished;
    };
    // Fills the stepped and the finished tables, of the size asked for each.
    using Maker = std::function<void(float* stepped, float* finished)>;

    explicit PreparedWaves(int sets = kSets);
    ~PreparedWaves();

    PreparedWaves(const PreparedWaves&) = delete;
    PreparedWaves& operator=(const PreparedWaves&) = delete;

    // Any thread but the audio thread.
    bool holds(float hostRate, const std::int8_t* wave);
    // Makes the set of the wave at the rate, of `floats` floats per table
    // set, unless it is there already. False when it is not there after
    // all: every set was being read, or there was no memory for it.
    bool prepare(float hostRate, const std::int8_t* wave, std::size_t floats, const Maker& make);

    // The waves of every instance of the process: those of the patches the
    // process holds for MIDI program changes. Made by the first call, which
    // is not the audio thread's: it reads them only once made.
    static PreparedWaves& ofProcess();
    // Audio thread: the process's waves, or null while none were prepared.
    static PreparedWaves* ofProcessIfMade();

    // Audio thread: the set of the wave at the rate, its number kept until
    // released; -1 when there is none.
    int claim(float hostRate, const std::int8_t* wave, Tables& tables);
    void release(int set);

private:
    struct Set
    {
        // Oscillators reading the set; -1 while a thread writes it.
        std::atomic<int> readers{0};
        bool made = false;
        float hostRate = 0.0f;
        std::int8_t wave[kWaveSamples] = {};
        std::size_t floats = 0;
        ZeroPages<float> memory;
        // The set made longest ago is rewritten first.
        std::uint64_t age = 0;
    };

    // Whether a set's key is the wave at the rate; its writer or a reader
    // may ask.
    static bool isSetOf(const Set& set, float hostRate, const std::int8_t* wave);
    Set* findLocked(float hostRate, const std::int8_t* wave);
    bool writeSet(Set& set, float hostRate, const std::int8_t* wave, std::size_t floats, const Maker& make);

    // Only one thread makes sets at a time.
    ForkSafeMutex m_making;
    std::uint64_t m_made;
    const int m_setCount;
    std::unique_ptr<Set[]> m_sets;
};
