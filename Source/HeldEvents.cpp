/*
 * A fixed ring of kCapacity slots from m_first holds the events sorted by position; push shifts
 * later ones back one slot, and popFront advances m_first.
 */
#include "Source/HeldEvents.h"

bool HeldEvents::push(const VstMidiEvent& event, std::int64_t position)
{
    if (isFull())
        return false;
    // Hosts list events in time order: this almost always appends.
    int at = m_count;
    // The strict greater-than stops at an equal position, so events sharing a place keep their
    // arrival order.
    while (at > 0 && m_events[(m_first + at - 1) % kCapacity].position > position)
    {
        m_events[(m_first + at) % kCapacity] = m_events[(m_first + at - 1) % kCapacity];
        --at;
    }
    m_events[(m_first + at) % kCapacity] = Held{event, position};
    ++m_count;
    return true;
}

void HeldEvents::popFront()
{
    if (m_count == 0)
        return;
    m_first = (m_first + 1) % kCapacity;
    --m_count;
}

void HeldEvents::delayAll(std::int64_t samples)
{
    for (int i = 0; i < m_count; ++i)
        m_events[(m_first + i) % kCapacity].position += samples;
}
