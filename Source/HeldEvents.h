#pragma once

#include "Source/vst/VstDeclarations.h"

#include <cstdint>

// The MIDI events that wait, in their order, for a program change whose
// patch is still being read: each with its place in the instance's time
// line, so that they can be played later with their spacing kept. Fixed
// room, for the audio thread.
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
    const Held& at(int index) const { return m_events[index]; }
    // False, holding nothing, when full.
    bool push(const VstMidiEvent& event, std::int64_t position);
    // Drops the first count events.
    void dropFirst(int count);
    void clear() { m_count = 0; }

private:
    Held m_events[kCapacity];
    int m_count = 0;
};
