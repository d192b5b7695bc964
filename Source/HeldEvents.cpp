#include "Source/HeldEvents.h"

#include <algorithm>

bool HeldEvents::push(const VstMidiEvent& event, std::int64_t position)
{
    if (isFull())
        return false;
    m_events[m_count++] = Held{event, position};
    return true;
}

void HeldEvents::dropFirst(int count)
{
    count = std::clamp(count, 0, m_count);
    std::copy(m_events + count, m_events + m_count, m_events);
    m_count -= count;
}
