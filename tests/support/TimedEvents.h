#pragma once

// MIDI at samples of a whole render, played through a hosted instance in
// blocks as a host cuts them.

#include "tools/HostedPlugin.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct TimedEvent
{
    std::int64_t at;
    VstMidiEvent event;
};

// Renders frames in blocks of `block`, each event in the block that holds
// its sample, the input (when there is one) into every input; the left
// output.
inline std::vector<float> playTimed(HostedPlugin& plugin, std::vector<TimedEvent> events, std::int64_t frames,
                                    int block, std::vector<float> input = {})
{
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.at < b.at; });
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
    input.resize(left.size());
    std::size_t next = 0;
    for (std::int64_t start = 0; start < frames; start += block)
    {
        const int length = static_cast<int>(std::min<std::int64_t>(block, frames - start));
        std::vector<VstMidiEvent> list;
        for (; next < events.size() && events[next].at < start + length; ++next)
        {
            list.push_back(events[next].event);
            list.back().deltaFrames = static_cast<VstInt32>(events[next].at - start);
        }
        float* inputs[] = {input.data() + start, input.data() + start};
        float* outputs[] = {left.data() + start, right.data() + start};
        plugin.processBlock(list, inputs, outputs, length);
    }
    return left;
}
