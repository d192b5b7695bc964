#include "dsp/ChorusIntReference.h"

#include "dsp/OnePoleFilterPair.h"
#include "dsp/TwoPoleFilterPair.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

#include <emmintrin.h>
#include <xmmintrin.h>

namespace
{
// Four-point cubic Hermite reads of four taps at 16.16 positions (the low
// 32 bits are all a read needs), taps 0 and 2 of the right input, 1 and 3
// of the left. The four frames of a read lie in a row: the line repeats its
// first three frames after its end.
inline __m128 readFour(const float* line, const uint32_t* at)
{
    __m128 y[4];
    for (int k = 0; k < 4; ++k)
    {
        const float* frames = line + 2 * (at[k] >> 16);
        const __m128 first = _mm_loadu_ps(frames);
        const __m128 second = _mm_loadu_ps(frames + 4);
        y[k] = (k & 1) == 0 ? _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))
                            : _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    }
    _MM_TRANSPOSE4_PS(y[0], y[1], y[2], y[3]);
    const __m128i fraction =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_set1_epi32(0xFFFF));
    const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(fraction), _mm_set1_ps(1.0f / 65536.0f));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(_mm_sub_ps(y[2], y[0]), half);
    const __m128 c3 =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(y[1], y[2])), _mm_mul_ps(half, _mm_sub_ps(y[3], y[0])));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(y[0], y[1]), c1), c3);
    return _mm_add_ps(y[1], _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, t), c2), t), c1), t));
}
}

namespace
{
// Fresh zero pages from the system, lent only as they are written.
float* zeroPages(std::size_t bytes)
{
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<float*>(pages);
}

constexpr std::size_t kOrbitBytes = 2 * 2 * ChorusIntReference::kMostOrbitChunks * sizeof(float);
} // namespace

ChorusIntReference::ChorusIntReference() : m_orbitStates(zeroPages(kOrbitBytes)) {}

ChorusIntReference::~ChorusIntReference()
{
    munmap(m_orbitStates, kOrbitBytes);
}

void ChorusIntReference::clear()
{
    catchUpSmoothers();
    ChorusIntIndex::clear();
}

void ChorusIntReference::setSampleRate(float rate)
{
    catchUpSmoothers();
    ChorusIntIndex::setSampleRate(rate);
}

void ChorusIntReference::setDepth(float ms)
{
    catchUpSmoothers();
    ChorusIntIndex::setDepth(ms);
}

void ChorusIntReference::setRate(float hz)
{
    catchUpSmoothers();
    ChorusIntIndex::setRate(hz);
}

void ChorusIntReference::updateBaseDelay()
{
    catchUpSmoothers();
    ChorusIntIndex::updateBaseDelay();
}

bool ChorusIntReference::process(const float* in, float* out, int n)
{
    catchUpSmoothers();
    m_crossLeft.flushDenormals();
    m_crossRight.flushDenormals();
    m_inputHpLeft.flushDenormals();
    m_inputHpRight.flushDenormals();
    m_toneLeft.flushDenormals();
    m_toneRight.flushDenormals();
    return ChorusIntIndex::process(in, out, n);
}

// The chunk's running values, on copies that stay in registers: through the
// members every sample would wait for the last one's stores, which the
// buffer writes might have overwritten. The filters of the two channels
// run side by side.
struct ChorusIntReference::Running
{
    float dryGain;
    float lpGain;
    float wet;
    uint32_t write;
    OnePoleFilterPair tone;
    TwoPoleFilterPair inputHp;
    TwoPoleFilterPair cross;
    int64_t tapPosition[4];
    OnePoleFilter tapSmooth[4];
};

ChorusIntReference::Running ChorusIntReference::running() const
{
    Running r{m_dryGain,
              m_lpGain,
              m_wetGain,
              m_writeIndex,
              OnePoleFilterPair(m_toneLeft, m_toneRight),
              TwoPoleFilterPair(m_inputHpLeft, m_inputHpRight),
              TwoPoleFilterPair(m_crossLeft, m_crossRight),
              {},
              {}};
    for (int k = 0; k < 4; ++k)
    {
        r.tapPosition[k] = m_tapPosition[k];
        r.tapSmooth[k] = m_tapSmooth[k];
    }
    return r;
}

void ChorusIntReference::keep(const Running& r)
{
    m_dryGain = r.dryGain;
    m_lpGain = r.lpGain;
    m_wetGain = r.wet;
    m_writeIndex = r.write & kDelayMask;
    r.tone.store(m_toneLeft, m_toneRight);
    r.inputHp.store(m_inputHpLeft, m_inputHpRight);
    r.cross.store(m_crossLeft, m_crossRight);
    for (int k = 0; k < 4; ++k)
    {
        m_tapPosition[k] = r.tapPosition[k];
        m_tapSmooth[k] = r.tapSmooth[k];
    }
}

// The dry values of one frame of input (left, right), and the frame written
// to the line (right, left).
inline void ChorusIntReference::writeFrame(Running& r, const float* in, float* dry) const
{
    const __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in)));
    const __m128 tone = r.tone.process(x);
    _mm_storel_pi(reinterpret_cast<__m64*>(dry),
                  _mm_mul_ps(_mm_set1_ps(r.dryGain), _mm_add_ps(x, _mm_mul_ps(_mm_set1_ps(r.lpGain), tone))));
    const __m128 high = r.inputHp.processHighPass(x);
    const uint32_t at = r.write & kDelayMask;
    float* frame = m_delayLine + 2 * at;
    _mm_storel_pi(reinterpret_cast<__m64*>(frame), _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 2, 0, 1)));
    if (at < kMirroredFrames)
    {
        frame[2 * kDelayFrames] = frame[0];
        frame[2 * kDelayFrames + 1] = frame[1];
    }
    --r.write;
}

// The taps of one host sample, whose first frame is written at p0 (16.16):
// four values per frame, times the wet gain.
template <int Taps, bool Smoothed>
inline void ChorusIntReference::readTapsAt(Running& r, int64_t p0, float* values) const
{
    static_assert(Taps == 2 || Taps == 4, "two or four taps");
    // Where each tap reads in the two frames: two taps fill one read of
    // four, four one read per frame.
    alignas(16) uint32_t at[2][4];
    for (int k = 0; k < Taps; ++k)
    {
        for (int j = 0; j < 2; ++j)
        {
            int64_t position = r.tapPosition[k];
            if (Smoothed)
                position = int64_t(double(r.tapSmooth[k].process(float(position))) + 0.5);
            const uint32_t read = uint32_t(p0 - j * 65536 + position);
            if (Taps == 4)
                at[j][k] = read;
            else
                at[0][2 * j + k] = read;
            r.tapPosition[k] += m_tapIncrement[k];
        }
    }
    const __m128 gain = _mm_set1_ps(r.wet);
    if (Taps == 4)
    {
        _mm_store_ps(values, _mm_mul_ps(readFour(m_delayLine, at[0]), gain));
        _mm_store_ps(values + 4, _mm_mul_ps(readFour(m_delayLine, at[1]), gain));
    }
    else
    {
        // Taps 0 and 1 of the first frame, then of the second.
        const __m128 both = _mm_mul_ps(readFour(m_delayLine, at[0]), gain);
        _mm_storel_pi(reinterpret_cast<__m64*>(values), both);
        _mm_storeh_pi(reinterpret_cast<__m64*>(values + 4), both);
    }
    r.wet += m_wetStep;
}

// One output frame (left, right) from its four tap values and its dry
// values.
template <int Mode>
inline void ChorusIntReference::mixFrame(Running& r, const float* values, const float* dry, float* out) const
{
    const __m128 t = _mm_load_ps(values);
    const __m128 d = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(dry)));
    __m128 mix;
    if (Mode == 1)
    {
        // T0 + dL - a x cross(T1), T1 + dR - a x cross(T0)
        const __m128 cross = r.cross.processHighPass(_mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 2, 0, 1)));
        mix = _mm_sub_ps(_mm_add_ps(t, d), _mm_mul_ps(_mm_set1_ps(m_crossAmount), cross));
    }
    else if (Mode == 3)
    {
        // T0 + dL + T1 - cross(T2), T2 + dR + T3 - cross(T0)
        const __m128 first = _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128 second = _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 0, 3, 1));
        const __m128 cross = r.cross.processHighPass(_mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 1, 0, 2)));
        mix = _mm_sub_ps(_mm_add_ps(_mm_add_ps(first, d), second), cross);
    }
    else
    {
        // T0 + dL + T2 - cross(T1), T1 + dR + T3 - cross(T0)
        const __m128 cross = r.cross.processHighPass(_mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 2, 0, 1)));
        mix = _mm_sub_ps(_mm_add_ps(_mm_add_ps(t, d), _mm_movehl_ps(t, t)), cross);
    }
    _mm_storel_pi(reinterpret_cast<__m64*>(out), mix);
}

bool ChorusIntReference::tapsBehindWrites(int n) const
{
    // Positions move linearly through a chunk and the sweeps turn only at
    // its end; smoothed positions follow them from a smoother that has not
    // gone below zero.
    for (int k = 0; k < 4; ++k)
    {
        if (m_tapPosition[k] < 0 || m_tapPosition[k] + 2 * int64_t(n) * m_tapIncrement[k] < 0)
            return false;
        if (m_mode == 4 && m_tapSmooth[k].state() < 0.0f)
            return false;
    }
    return true;
}

template <int Taps, bool Smoothed, int Mode>
void ChorusIntReference::frameByFrame(const float* in, float* out, int n)
{
    Running r = running();
    // The write position of the chunk's first frame.
    const int64_t first = int64_t(m_writeIndex) << 16;
    for (int i = 0; i < n; ++i)
    {
        alignas(16) float dry[2][2];
        alignas(16) float values[8];
        writeFrame(r, in + 4 * i, dry[0]);
        writeFrame(r, in + 4 * i + 2, dry[1]);
        r.dryGain += m_dryStep;
        r.lpGain += m_lpStep;
        readTapsAt<Taps, Smoothed>(r, first - int64_t(i) * 2 * 65536, values);
        mixFrame<Mode>(r, values, dry[0], out + 4 * i);
        mixFrame<Mode>(r, values + 4, dry[1], out + 4 * i + 2);
    }
    keep(r);
}

template <int Taps, bool Smoothed, int Mode>
void ChorusIntReference::passByPass(const float* in, float* out, int n)
{
    Running r = running();
    // Input pass: the whole chunk is consumed before any output is written.
    for (int i = 0; i < n; ++i)
    {
        writeFrame(r, in + 4 * i, m_dryValues + 4 * i);
        writeFrame(r, in + 4 * i + 2, m_dryValues + 4 * i + 2);
        r.dryGain += m_dryStep;
        r.lpGain += m_lpStep;
    }
    const int64_t first = int64_t(m_writeIndex) << 16;
    for (int i = 0; i < n; ++i)
        readTapsAt<Taps, Smoothed>(r, first - int64_t(i) * 2 * 65536, m_tapValues + 8 * i);
    for (int f = 0; f < 2 * n; ++f)
        mixFrame<Mode>(r, m_tapValues + 4 * f, m_dryValues + 2 * f, out + 2 * f);
    keep(r);
}

template <int Taps, bool Smoothed, int Mode>
void ChorusIntReference::chunk(const float* in, float* out, int n)
{
    // Where no tap reads ahead of the frame it belongs to, each frame can
    // be written, read and mixed in turn: the filters of the way in and of
    // the way out then run side by side.
    if (tapsBehindWrites(n))
        frameByFrame<Taps, Smoothed, Mode>(in, out, n);
    else
        passByPass<Taps, Smoothed, Mode>(in, out, n);
    if (completesChunk(n))
        turnSweeps();
}

void ChorusIntReference::processChunk(const float* in, float* out, int n)
{
    switch (m_mode)
    {
    case 1:
        chunk<2, false, 1>(in, out, n);
        break;
    case 3:
        chunk<4, false, 3>(in, out, n);
        break;
    case 4:
        chunk<4, true, 0>(in, out, n);
        break;
    default:
        chunk<4, false, 0>(in, out, n);
        break;
    }
}

void ChorusIntReference::skip(int n)
{
    if (m_mode == 4)
    {
        skipSmoothed(n);
        return;
    }
    skipRamp(n);
    const int taps = m_mode == 1 ? 2 : 4;
    while (n > 0)
    {
        const int chunk = std::min(n, kChunk - m_chunkPhase);
        m_writeIndex = (m_writeIndex - 2 * uint32_t(chunk)) & kDelayMask;
        for (int k = 0; k < taps; ++k)
            m_tapPosition[k] += 2 * int64_t(chunk) * m_tapIncrement[k];
        if (completesChunk(chunk))
            turnSweeps();
        m_chunkPhase = (m_chunkPhase + chunk) % kChunk;
        n -= chunk;
    }
}

void ChorusIntReference::skipSmoothed(int n)
{
    skipRamp(n);
    while (n > 0)
    {
        const int chunk = std::min(n, kChunk - m_chunkPhase);
        m_writeIndex = (m_writeIndex - 2 * uint32_t(chunk)) & kDelayMask;
        for (int pair = 0; pair < 2; ++pair)
        {
            if (!m_orbits[pair].settled)
            {
                stepSmoothers(pair, chunk);
                continue;
            }
            for (int k = 2 * pair; k < 2 * pair + 2; ++k)
                m_tapPosition[k] += 2 * int64_t(chunk) * m_tapIncrement[k];
        }
        if (completesChunk(chunk))
        {
            const unsigned periodBegins = turnSweeps();
            for (int pair = 0; pair < 2; ++pair)
                chunkEnd(pair, ((periodBegins >> pair) & 1) != 0);
        }
        m_chunkPhase = (m_chunkPhase + chunk) % kChunk;
        n -= chunk;
    }
}

void ChorusIntReference::stepSmoothers(int pair, int n)
{
    // As the reads step them, sample by sample; the reads themselves are
    // left out.
    for (int i = 0; i < 2 * n; ++i)
    {
        for (int k = 2 * pair; k < 2 * pair + 2; ++k)
        {
            m_tapSmooth[k].process(float(m_tapPosition[k]));
            m_tapPosition[k] += m_tapIncrement[k];
        }
    }
}

void ChorusIntReference::chunkEnd(int pair, bool periodBegins)
{
    Orbit& orbit = m_orbits[pair];
    if (orbit.settled)
    {
        if (++orbit.at == orbit.length)
            orbit.at = 0;
        return;
    }
    float* states = orbitStates(pair);
    const float now[2] = {m_tapSmooth[2 * pair].state(), m_tapSmooth[2 * pair + 1].state()};
    const int64_t* positions = m_tapPosition + 2 * pair;
    if (periodBegins)
    {
        // The period that ended began where this one does, to the bit: the
        // states repeat from here on.
        if (orbit.started && orbit.at <= kMostOrbitChunks && std::memcmp(states, now, sizeof now) == 0 &&
            orbit.start[0] == positions[0] && orbit.start[1] == positions[1])
        {
            orbit.settled = true;
            orbit.length = orbit.at;
            orbit.at = 0;
            return;
        }
        std::memcpy(states, now, sizeof now);
        orbit.start[0] = positions[0];
        orbit.start[1] = positions[1];
        orbit.started = true;
        orbit.at = 1;
        return;
    }
    if (!orbit.started)
        return;
    if (orbit.at < kMostOrbitChunks)
        std::memcpy(states + 2 * orbit.at, now, sizeof now);
    ++orbit.at;
}

void ChorusIntReference::catchUpSmoothers()
{
    for (int pair = 0; pair < 2; ++pair)
    {
        Orbit& orbit = m_orbits[pair];
        if (orbit.settled)
        {
            // The states at the last chunk end, then the frames since, the
            // positions wound back to where that chunk ended.
            const float* states = orbitStates(pair) + 2 * orbit.at;
            const int64_t frames = 2 * int64_t(m_chunkPhase);
            for (int k = 2 * pair; k < 2 * pair + 2; ++k)
            {
                m_tapSmooth[k].setState(states[k - 2 * pair]);
                m_tapPosition[k] -= frames * m_tapIncrement[k];
            }
            stepSmoothers(pair, m_chunkPhase);
        }
        orbit = Orbit();
    }
}

unsigned ChorusIntReference::turnSweeps()
{
    // The rising tap of each pair turns the sweep at the upper bound; the
    // falling one mirrors it around the base delay. A pair's period begins
    // where its first tap turns down, or at every chunk end of a sweep that
    // stands still.
    unsigned periodBegins = 0;
    for (int pair = 0; pair < 4; pair += 2)
    {
        int rising = m_tapIncrement[pair] > 0 ? pair : (m_tapIncrement[pair + 1] > 0 ? pair + 1 : -1);
        if (rising >= 0 && m_tapPosition[rising] > m_upperBound)
        {
            std::swap(m_tapIncrement[pair], m_tapIncrement[pair + 1]);
            if (rising == pair)
                periodBegins |= 1u << (pair / 2);
        }
        else if (rising < 0)
        {
            periodBegins |= 1u << (pair / 2);
        }
    }
    return periodBegins;
}
