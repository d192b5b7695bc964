/*
 * Implements the rendering hooks shared by the SSE and portable variants. Tick loops feed each
 * tick's pitch and pulse width to the variants' per-tick readers, three one-pole filters colour
 * white noise pink, and the section keeps its own wave mipmap. create chooses the variant from the
 * processor's features. skipVoice moves phases and noise on without writing audio, using the same
 * position arithmetic as the readers.
 */
#include "dsp/OscillatorsFloat.h"

#include "simd/OscillatorKernels.h"

#include "dsp/OscillatorsReference.h"
#include "dsp/OscillatorsSse.h"
#include "simd/SystemInfo.h"

#include <cmath>

OscillatorsFloat::OscillatorsFloat()
    : m_a1(0.0f), m_a2(0.0f), m_a3(0.0f), m_b1(0.0f), m_b2(0.0f), m_b3(0.0f), m_y1(0.0f), m_y2(0.0f), m_y3(0.0f)
{
    // The base class selects wave tables through this pointer, so it must point at the member
    // before any process.
    m_pWaveMipMap = &m_waveMipMap;
}

OscillatorsFloat::~OscillatorsFloat() = default;

std::unique_ptr<OscillatorsFloat> OscillatorsFloat::create()
{
    const SystemInfo system;
    if (system.hasSse())
        return std::make_unique<OscillatorsSse>(system.simdPath());
    return std::make_unique<OscillatorsReference>();
}

void OscillatorsFloat::reset()
{
    m_y1 = m_y2 = m_y3 = 0.0f;
    Oscillators::reset();
}

void OscillatorsFloat::restart()
{
    m_y1 = m_y2 = m_y3 = 0.0f;
    m_waveMipMap.restart();
    Oscillators::restart();
}

void OscillatorsFloat::setSampleRate(float hostRate)
{
    // A non-finite or non-positive rate leaves the previous coefficients and filter state
    // untouched.
    if (!std::isfinite(hostRate) || hostRate <= 0.0f)
        return;
    // Three one-pole low-passes whose weighted sum falls at about 3 dB per
    // octave over the audio band.
    const double rate = hostRate;
    // At 48000 Hz, a1 = exp(-103.67256 / 48000) ≈ 0.99784 and b1 = 4 × (1 - a1) ≈ 0.00863. Each
    // pole's gain at DC is the factor before (1 - a): 4, 0.76 and 0.232.
    const double a1 = std::exp(-103.67256 / rate);
    const double a2 = std::exp(-1665.0442 / rate);
    const double a3 = std::exp(-24787.166 / rate);
    m_a1 = static_cast<float>(a1);
    m_a2 = static_cast<float>(a2);
    m_a3 = static_cast<float>(a3);
    m_b1 = static_cast<float>(4.0 * (1.0 - a1));
    m_b2 = static_cast<float>(4.0 * 0.19 * (1.0 - a2));
    m_b3 = static_cast<float>(4.0 * 0.058 * (1.0 - a3));
    // Old state is cleared because it was built with other coefficients.
    m_y1 = m_y2 = m_y3 = 0.0f;
}

void OscillatorsFloat::seedVoice(int voice, std::uint32_t seed)
{
    m_noiseState[voice] = seed;
}

void OscillatorsFloat::skipVoice(int voice, int ticks)
{
    skipNoise(voice, ticks);
    for (int oscillator = 0; oscillator < 2; ++oscillator)
    {
        std::uint32_t& phase = m_phase[oscillator][voice];
        for (int t = 0; t < ticks; ++t)
        {
            // As a reader leaves it after a tick.
            const WaveTableRead read = m_waveMipMap.getTable(oscillator, pitchAt(oscillator, voice, t));
            // Mirrors a reader. The step is scaled by 2^(16 - shift) into table units,
            // kTickSamples steps are added to the phase's table position, and cyclePhase converts
            // back with rounding.
            const std::uint32_t step = read.step << (16 - read.shift);
            phase = cyclePhase(tablePosition(phase, read.shift) + static_cast<std::uint32_t>(kTickSamples) * step,
                               read.shift);
        }
    }
}

void OscillatorsFloat::skipNoise(int voice, int ticks)
{
    // The state is replaced by noiseStateAfter for ticks × kTickSamples samples, with the product
    // taken in 64 bits.
    m_noiseState[voice] = noiseStateAfter(m_noiseState[voice], static_cast<std::uint64_t>(ticks) * kTickSamples);
}

void OscillatorsFloat::renderWhiteNoise(int voice, int firstTick, int endTick)
{
    generateNoise(voice, firstTick, endTick);
}

void OscillatorsFloat::renderPinkNoise(int voice, int firstTick, int endTick)
{
    generateNoise(voice, firstTick, endTick);
    float* buffer = audio(2, voice);
    // The single pink filter is loaded into locals and stored back afterwards, so each voice
    // carries on from the state the previous voice left.
    float y1 = m_y1, y2 = m_y2, y3 = m_y3;
    for (int n = kTickSamples * firstTick; n < kTickSamples * endTick; ++n)
    {
        const float x = buffer[n];
        // Each pole filters the same white sample, and their sum overwrites that sample in place.
        y1 = m_a1 * y1 + m_b1 * x;
        y2 = m_a2 * y2 + m_b2 * x;
        y3 = m_a3 * y3 + m_b3 * x;
        buffer[n] = y1 + y2 + y3;
    }
    m_y1 = y1;
    m_y2 = y2;
    m_y3 = y3;
}

void OscillatorsFloat::renderPulse(int oscillator, int voice, int firstTick, int endTick)
{
    float* write = audio(oscillator, voice) + kTickSamples * firstTick;
    std::uint32_t& phase = m_phase[oscillator][voice];
    for (int t = firstTick; t < endTick; ++t)
        readPwmTick(write, oscillator, pitchAt(oscillator, voice, t), phase,
                    pulseWidthAt(oscillator, voice, t) * 16384);
}

void OscillatorsFloat::renderWave(int oscillator, int voice, int firstTick, int endTick)
{
    float* write = audio(oscillator, voice) + kTickSamples * firstTick;
    std::uint32_t& phase = m_phase[oscillator][voice];
    // readWaveTick advances write by one tick on each call, so the ticks land one after another
    // from firstTick.
    for (int t = firstTick; t < endTick; ++t)
        readWaveTick(write, oscillator, pitchAt(oscillator, voice, t), phase);
}
