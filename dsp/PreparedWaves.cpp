#include "dsp/PreparedWaves.h"

#include <algorithm>
#include <cstring>

PreparedWaves::PreparedWaves() : m_made(0)
{
}

PreparedWaves::~PreparedWaves() = default;

bool PreparedWaves::isSetOf(const Set& set, float hostRate, const std::int8_t* wave)
{
    return set.made && set.hostRate == hostRate && std::memcmp(set.wave, wave, kWaveSamples) == 0;
}

PreparedWaves::Set* PreparedWaves::findLocked(float hostRate, const std::int8_t* wave)
{
    // Keys change only under the lock held here.
    for (Set& set : m_sets)
        if (isSetOf(set, hostRate, wave))
            return &set;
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
        there->age = ++m_made;
        return true;
    }
    Set* byAge[kSets];
    for (int i = 0; i < kSets; ++i)
        byAge[i] = &m_sets[i];
    std::sort(std::begin(byAge), std::end(byAge), [](const Set* a, const Set* b) { return a->age < b->age; });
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
    set.readers.store(0, std::memory_order_release);
    return made;
}

int PreparedWaves::claim(float hostRate, const std::int8_t* wave, Tables& tables)
{
    for (int i = 0; i < kSets; ++i)
    {
        Set& set = m_sets[i];
        int readers = set.readers.load(std::memory_order_acquire);
        while (readers >= 0 &&
               !set.readers.compare_exchange_weak(readers, readers + 1, std::memory_order_acq_rel))
        {
        }
        if (readers < 0)
            continue; // being written: not the wave's yet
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
    if (set >= 0 && set < kSets)
        m_sets[set].readers.fetch_sub(1, std::memory_order_release);
}
