#pragma once

#include "Source/vst/VstDeclarations.h"

#include <cstdint>

// The MIDI events that wait to be played, in their order, each with its
// place on the instance's time line: events a host stamped beyond the part
// of a block being rendered, and events after a program change whose patch
// or fade is still to come. Fixed room, for the audio thread.
class HeldEvents
{
public:
    static constexpr int kCapacity = 1024;

    struct Held
    {
        VstMidiEvent event;
        // Samples since the instance resumed.
        std::int64_t position;
    };

    bool isEmpty() const { return m_count == 0; }
    bool isFull() const { return m_count == kCapacity; }
    int size() const { return m_count; }
    const Held& front() const { return m_events[m_first]; }
    // Keeps the events in the order of their places, and those of one place
    // in the order given. False, holding nothing, when full.
    bool push(const VstMidiEvent& event, std::int64_t position);
    void popFront();
    // Every event waiting plays this much later.
    void delayAll(std::int64_t samples);
    void clear() { m_first = m_count = 0; }

private:
    Held m_events[kCapacity];
    int m_first = 0;
    int m_count = 0;
};
