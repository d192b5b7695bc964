/*
 * Keeps a fixed array of table sets, each keyed by host rate and wave bytes, with a reader count
 * that is -1 while a thread writes the set. Making threads take a mutex and rewrite only a set
 * they switch from 0 to -1, oldest first. The audio thread claims without locking: it raises a
 * non-negative count, checks the key, and keeps the count until release. A process-wide instance
 * is made on first request and published through an atomic pointer.
 */
#include "dsp/PreparedWaves.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "dsp/ForkGate.h"
#include "dsp/Lasting.h"

namespace
{
// Distinct user waves of the patches a process holds, at one or two rates.
constexpr int kProcessSets = 64;
} // namespace

// Zero or negative counts still get one set.
PreparedWaves::PreparedWaves(int sets) : m_made(0), m_setCount(std::max(sets, 1)), m_sets(new Set[std::max(sets, 1)])
{
}

namespace
{
std::atomic<PreparedWaves*> processSets{nullptr};
} // namespace

PreparedWaves& PreparedWaves::ofProcess()
{
    // Made inside the fork gate, so that a child never finds it half made,
    // and only once asked for: a library loaded and let go without an
    // instance holds nothing.
    const ForkGate::Inside inside;
    static Lasting<PreparedWaves> sets(kProcessSets);
    // Stored on each call, always the same pointer. The release pairs with the acquire in
    // ofProcessIfMade, so a reader that finds the pointer sees the sets fully built.
    processSets.store(sets.get(), std::memory_order_release);
    return *sets;
}

PreparedWaves* PreparedWaves::ofProcessIfMade()
{
    return processSets.load(std::memory_order_acquire);
}

PreparedWaves::~PreparedWaves() = default;

// A set whose making failed never matches, whatever its key.
bool PreparedWaves::isSetOf(const Set& set, float hostRate, const std::int8_t* wave)
{
    return set.made && set.hostRate == hostRate && std::memcmp(set.wave, wave, kWaveSamples) == 0;
}

PreparedWaves::Set* PreparedWaves::findLocked(float hostRate, const std::int8_t* wave)
{
    // Keys change only under the lock held here.
    for (int i = 0; i < m_setCount; ++i)
        if (isSetOf(m_sets[i], hostRate, wave))
            return &m_sets[i];
    return nullptr;
}

bool PreparedWaves::holds(float hostRate, const std::int8_t* wave)
{
    std::lock_guard<ForkSafeMutex> lock(m_making);
    return findLocked(hostRate, wave) != nullptr;
}

bool PreparedWaves::prepare(float hostRate, const std::int8_t* wave, std::size_t floats, const Maker& make)
{
    std::lock_guard<ForkSafeMutex> lock(m_making);
    if (Set* there = findLocked(hostRate, wave))
    {
        // A hit becomes the newest set, so it is rewritten last.
        there->age = ++m_made;
        return true;
    }
    std::vector<Set*> byAge;
    for (int i = 0; i < m_setCount; ++i)
        byAge.push_back(&m_sets[i]);
    // Oldest first: with ages 3, 7, 1 and 5 the set aged 1 is tried first, and a set with readers
    // is passed over for the next one.
    std::sort(byAge.begin(), byAge.end(), [](const Set* a, const Set* b) { return a->age < b->age; });
    for (Set* set : byAge)
    {
        int unread = 0;
        if (set->readers.compare_exchange_strong(unread, -1, std::memory_order_acquire))
            return writeSet(*set, hostRate, wave, floats, make);
    }
    return false;
}

bool PreparedWaves::writeSet(Set& set, float hostRate, const std::int8_t* wave, std::size_t floats, const Maker& make)
{
    set.made = false;
    bool made = false;
    try
    {
        if (set.floats != floats)
        {
            set.memory.reset();
            // Zero until the new memory is in, so a failed allocation leaves the size matching the
            // empty memory.
            set.floats = 0;
            set.memory = makeZeroPages<float>(2 * floats);
            set.floats = floats;
        }
        make(set.memory.get(), set.memory.get() + floats);
        made = true;
    }
    catch (...)
    {
        // The oscillators rebuild this wave themselves.
    }
    set.made = made;
    set.hostRate = hostRate;
    std::memcpy(set.wave, wave, kWaveSamples);
    set.age = ++m_made;
    // Released after the key and tables are written, so a claim that acquires a count of 0 sees
    // them whole.
    set.readers.store(0, std::memory_order_release);
    return made;
}

int PreparedWaves::claim(float hostRate, const std::int8_t* wave, Tables& tables)
{
    for (int i = 0; i < m_setCount; ++i)
    {
        Set& set = m_sets[i];
        int readers = set.readers.load(std::memory_order_acquire);
        // Retries while the count stays non-negative but changed, or the weak exchange failed
        // spuriously; a negative count ends the loop.
        while (readers >= 0 &&
               !set.readers.compare_exchange_weak(readers, readers + 1, std::memory_order_acq_rel))
        {
        }
        if (readers < 0)
            continue; // being written: not the wave's yet
        // Checked while counted as a reader, so no writer can take the set in the meantime.
        if (isSetOf(set, hostRate, wave))
        {
            tables.stepped = set.memory.get();
            tables.finished = set.memory.get() + set.floats;
            return i;
        }
        set.readers.fetch_sub(1, std::memory_order_release);
    }
    return -1;
}

void PreparedWaves::release(int set)
{
    // Out-of-range numbers, such as -1 from a failed claim, are ignored.
    if (set >= 0 && set < m_setCount)
        m_sets[set].readers.fetch_sub(1, std::memory_order_release);
}
