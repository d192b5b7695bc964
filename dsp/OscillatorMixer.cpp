/*
 * Mixes each voice's oscillator streams through one kernel, chosen at construction from the
 * processor's SIMD path. setBlockSize frees and reallocates four cleared gain streams of kVoices ×
 * ticks floats, plus one zero-page output region of kVoices strides. assignVoiceBuffers then hands
 * those pointers to the voice records and takes their oscillator inputs, so it must follow
 * setBlockSize. process takes each masked voice through three stages: a lead-in at the gains kept
 * from the last block, whole ticks at their own gains, and a closing partial tick whose gains it
 * keeps for the next block.
 */
#include "dsp/OscillatorMixer.h"

#include "dsp/AlignedMemory.h"
#include "simd/SystemInfo.h"

#include <algorithm>
#include <iterator>

namespace
{
struct Inputs
{
    const float* osc1;
    const float* osc2;
    const float* noise;
    float* out;
};

template <typename Gains>
void mix(MixKernel kernel, Inputs& io, int count, const Gains& g)
{
    // A zero or negative count leaves the pointers where they are. Otherwise each pointer moves
    // past the samples mixed, so each call continues where the last one stopped.
    if (count <= 0)
        return;
    kernel(io.osc1, io.osc2, io.noise, io.out, count, g.osc1, g.osc2, g.noise, g.ring);
    io.osc1 += count;
    io.osc2 += count;
    io.noise += count;
    io.out += count;
}

MixKernel mixKernel(SimdPath path)
{
    switch (path)
    {
    case SimdPath::Avx512:
        return mixOscillatorsWide;
    case SimdPath::Avx2:
        return mixOscillatorsAvx2;
    default:
        return mixOscillators;
    }
}

float* allocateCleared(std::size_t count)
{
    return static_cast<float*>(alignedCalloc(count * sizeof(float)));
}
}

OscillatorMixer::OscillatorMixer()
    : m_noiseGain{}, m_ringGain{}, m_osc1Gain{}, m_osc2Gain{}, m_noiseInput{}, m_osc1Input{}, m_osc2Input{},
      m_output{}, m_lastGains{}, m_mix(mixKernel(SystemInfo().simdPath())),
      m_gainStorage{}, m_outputStorage(nullptr), m_ticks(0), m_stride(kTickSamples)
{
}

OscillatorMixer::~OscillatorMixer()
{
    freeBuffers();
}

void OscillatorMixer::freeBuffers()
{
    for (float*& gains : m_gainStorage)
    {
        alignedFree(gains);
        gains = nullptr;
    }
    // Frees with the size it was allocated with, so this must run before setBlockSize changes
    // m_stride.
    zeroPagesFree(m_outputStorage, kVoices * m_stride * sizeof(float));
    m_outputStorage = nullptr;
}

void OscillatorMixer::prefaultBuffers(int begin, int end) const
{
    if (m_outputStorage != nullptr && end > begin)
        zeroPagesPrefault(m_outputStorage + begin * m_stride, (end - begin) * m_stride * sizeof(float));
}

std::size_t OscillatorMixer::voiceBufferBytes() const
{
    return m_stride * sizeof(float);
}

void OscillatorMixer::setBlockSize(int ticks)
{
    freeBuffers();
    m_ticks = std::max(ticks, 0);
    // One extra tick per voice holds the lead-in carried from the previous block: with 64-sample
    // ticks, 4 ticks give a 320-float stride.
    m_stride = static_cast<std::size_t>(m_ticks + 1) * kTickSamples;
    for (float*& gains : m_gainStorage)
        gains = allocateCleared(static_cast<std::size_t>(kVoices) * m_ticks);
    // Untouched zero pages: a voice's output takes memory only once it plays.
    m_outputStorage = static_cast<float*>(zeroPagesAllocate(kVoices * m_stride * sizeof(float)));
}

void OscillatorMixer::assignVoiceBuffers(VoiceBuffers* records)
{
    for (int v = 0; v < kVoices; ++v)
    {
        const std::size_t stream = static_cast<std::size_t>(v) * m_ticks;
        VoiceBuffers& record = records[v];
        record.noiseGain = m_gainStorage[0] + stream;
        record.osc1Gain = m_gainStorage[1] + stream;
        record.osc2Gain = m_gainStorage[2] + stream;
        record.ringGain = m_gainStorage[3] + stream;
        // Output begins one tick into the voice's stride, which leaves the lead-in before it for
        // process to reach through the negative carry offset.
        record.mixerOutput = m_outputStorage + v * m_stride + kTickSamples;
        m_noiseGain[v] = record.noiseGain;
        m_osc1Gain[v] = record.osc1Gain;
        m_osc2Gain[v] = record.osc2Gain;
        m_ringGain[v] = record.ringGain;
        m_output[v] = record.mixerOutput;
        m_noiseInput[v] = record.thirdSourceAudio;
        m_osc1Input[v] = record.osc1Audio;
        m_osc2Input[v] = record.osc2Audio;
    }
}

void OscillatorMixer::restart()
{
    std::fill(std::begin(m_lastGains), std::end(m_lastGains), Gains{});
}

void OscillatorMixer::process(int count, int carry, const std::uint64_t* renderMask)
{
    if ((renderMask[0] | renderMask[1]) == 0)
        return;
    carry = std::clamp(carry, 0, kTickSamples); // the lead-in holds one tick
    count = std::max(count, 0);
    int lead = count;
    int wholeTicks = 0;
    int partial = 0;
    // With 64-sample ticks, count 150 and carry 20 give lead 20, rest 130, two whole ticks and a
    // partial of 2. Count 10 with carry 20 leaves lead 10 and no ticks, all of it mixed at the
    // carried gains.
    if (carry - count < 0)
    {
        const int rest = count - carry;
        wholeTicks = rest / kTickSamples;
        partial = rest - kTickSamples * wholeTicks;
        lead = carry;
    }
    // Never past the gain streams, whatever count the caller passes.
    if (wholeTicks >= m_ticks)
    {
        wholeTicks = m_ticks;
        partial = 0;
    }

    for (int v = 0; v < kVoices; ++v)
    {
        // Skips voices that are off in the mask or whose records gave no oscillator input; the bit
        // test reads word v / 64, bit v % 64.
        if (!((renderMask[v >> 6] >> (v & 63)) & 1u) || m_osc1Input[v] == nullptr)
            continue;
        // Every stream starts carry samples back, inside the lead-in, so the lead mixes the tail
        // of the tick begun in the last block.
        Inputs io{m_osc1Input[v] - carry, m_osc2Input[v] - carry, m_noiseInput[v] - carry, m_output[v] - carry};
        auto gainsOf = [&](int tick) {
            return Gains{m_osc1Gain[v][tick], m_osc2Gain[v][tick], m_noiseGain[v][tick], m_ringGain[v][tick]};
        };
        // The lead uses the gains stored when the previous block ended mid-tick; these are zero
        // after construction or restart.
        mix(m_mix, io, lead, m_lastGains[v]);
        for (int t = 0; t < wholeTicks; ++t)
            mix(m_mix, io, kTickSamples, gainsOf(t));
        if (partial > 0)
        {
            // Keeps the partial tick's gains so the next block's lead finishes that tick with
            // them.
            m_lastGains[v] = gainsOf(wholeTicks);
            mix(m_mix, io, partial, m_lastGains[v]);
        }
    }
}
