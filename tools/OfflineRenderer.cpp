/*
 * Plays a MIDI sequence through a hosted plug-in offline and collects its first two outputs,
 * timing each processBlock call. Buffers and pointer arrays are sized once from the plug-in's
 * declared inputs and outputs. Each block then gathers the messages due before its end, loads the
 * inputs, clears the outputs, processes, and appends the output. The transport is set playing for
 * the whole render and stopped afterwards.
 */
#include "tools/OfflineRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "tools/HostedPlugin.h"

OfflineRenderer::Result OfflineRenderer::render(HostedPlugin& plugin, const MidiSequence& sequence, double seconds,
                                                const WavFile::Stereo* input)
{
    const HostSettings& settings = plugin.settings();
    const int blockSize = std::max(1, settings.blockSize);
    // Rounded to whole frames; zero or negative seconds render nothing.
    const auto totalFrames = static_cast<long long>(std::llround(seconds * settings.sampleRate));
    AEffect* effect = plugin.effect();
    const int numInputs = std::max(0, effect->numInputs);
    const int numOutputs = std::max(2, effect->numOutputs);

    std::vector<std::vector<float>> inputBuffers(numInputs, std::vector<float>(blockSize, 0.0f));
    std::vector<std::vector<float>> outputBuffers(numOutputs, std::vector<float>(blockSize, 0.0f));
    // The pointer array is never empty; a plug-in with no inputs gets a single null pointer.
    std::vector<float*> inputs(std::max(1, numInputs), nullptr);
    std::vector<float*> outputs(numOutputs);
    for (int i = 0; i < numInputs; ++i)
        inputs[i] = inputBuffers[i].data();
    for (int i = 0; i < numOutputs; ++i)
        outputs[i] = outputBuffers[i].data();

    Result result{{}, {}, RenderStatistics(settings.sampleRate)};
    result.left.reserve(static_cast<std::size_t>(std::max(0LL, totalFrames)));
    result.right.reserve(static_cast<std::size_t>(std::max(0LL, totalFrames)));

    if (!plugin.isResumed())
        plugin.resume();
    plugin.setPlaying(true);
    const std::vector<TimedMidiMessage>& messages = sequence.messages();
    std::size_t next = 0;
    std::vector<VstMidiEvent> events;
    for (long long start = 0; start < totalFrames; start += blockSize)
    {
        // The last block may be shorter: 1000 frames in blocks of 256 give 256, 256, 256 and 232.
        const int frames = static_cast<int>(std::min<long long>(blockSize, totalFrames - start));
        events.clear();
        while (next < messages.size())
        {
            // The messages are in time order, so the scan stops at the first one due past this
            // block, and next carries over to the following blocks.
            const auto frame = static_cast<long long>(std::llround(messages[next].seconds * settings.sampleRate));
            if (frame >= start + frames)
                break;
            VstMidiEvent event{};
            event.type = kVstMidiType;
            event.byteSize = sizeof(VstMidiEvent);
            // A message timed before the block start, such as a negative time, is sent at offset
            // 0.
            event.deltaFrames = static_cast<VstInt32>(std::max(0LL, frame - start));
            std::memcpy(event.midiData, messages[next].bytes, 3);
            events.push_back(event);
            ++next;
        }
        // Cleared so each block starts from silence, whatever the plug-in left in the buffers last
        // time.
        for (auto& buffer : outputBuffers)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        // Only the first two inputs get audio; any others keep the zeros they were built with.
        // Past the end of the input, silence is fed.
        for (int i = 0; input && i < std::min(numInputs, 2); ++i)
        {
            const std::vector<float>& source = i == 0 ? input->left : input->right;
            for (int k = 0; k < frames; ++k)
            {
                const auto at = static_cast<std::size_t>(start + k);
                inputBuffers[i][k] = at < source.size() ? source[at] : 0.0f;
            }
        }
        // The clock brackets processBlock alone, not the buffer copying around it.
        const auto before = std::chrono::steady_clock::now();
        plugin.processBlock(events, inputs.data(), outputs.data(), frames);
        const auto after = std::chrono::steady_clock::now();
        result.statistics.addBlock(std::chrono::duration<double>(after - before).count(), frames);
        result.left.insert(result.left.end(), outputs[0], outputs[0] + frames);
        result.right.insert(result.right.end(), outputs[1], outputs[1] + frames);
    }
    plugin.setPlaying(false);
    return result;
}
