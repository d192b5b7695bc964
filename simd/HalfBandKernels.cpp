#include "simd/HalfBandKernels.h"

#include "dsp/CHalfBandFilter.h"

#include <xmmintrin.h>

namespace
{
// Lanes (B, A, B, A): every stream runs through both branches; the lanes
// that pair a branch with the wrong frame parity are computed and dropped.
#define HBF_LANES(k) {kHalfBandCoefficientsB[k], kHalfBandCoefficientsA[k], kHalfBandCoefficientsB[k], kHalfBandCoefficientsA[k]}
alignas(16) constexpr float kCoefficientVectors[kHalfBandSections][4] = {
    HBF_LANES(0), HBF_LANES(1), HBF_LANES(2), HBF_LANES(3), HBF_LANES(4), HBF_LANES(5)};
#undef HBF_LANES

// The slots of a stream's last step: its input, then each section's output.
struct Stream
{
    __m128 slot[kHalfBandBlockVectors];

    void load(const float* h, int stride)
    {
        for (int k = 0; k < kHalfBandBlockVectors; ++k)
            slot[k] = _mm_load_ps(h + stride * k);
    }

    void store(float* h, int stride) const
    {
        for (int k = 0; k < kHalfBandBlockVectors; ++k)
            _mm_store_ps(h + stride * k, slot[k]);
    }
};

// One step of a stream: new slot k takes the place of old slot k once that
// has been read. The slots stay in registers from step to step; through
// memory each section would also wait for its last store to be read back.
inline __m128 allPassStep(__m128 x, Stream& s, const __m128* c)
{
    __m128 previousIn = s.slot[0];
    s.slot[0] = x;
    __m128 y = x;
    for (int k = 1; k <= kHalfBandSections; ++k)
    {
        const __m128 previousOut = s.slot[k];
        y = _mm_add_ps(_mm_mul_ps(c[k - 1], _mm_sub_ps(y, previousOut)), previousIn);
        s.slot[k] = y;
        previousIn = previousOut;
    }
    return y;
}

inline void loadCoefficients(__m128* c)
{
    for (int k = 0; k < kHalfBandSections; ++k)
        c[k] = _mm_load_ps(kCoefficientVectors[k]);
}

// Writes or adds lane 0.
template <bool Replacing>
inline void emit(float* out, __m128 value)
{
    if (Replacing)
        _mm_store_ss(out, value);
    else
        _mm_store_ss(out, _mm_add_ss(_mm_load_ss(out), value));
}

template <bool Replacing>
void processMono(const float* input, float* history, float* outLeft, float* outRight, int64_t n, const float* gain)
{
    __m128 c[kHalfBandSections];
    loadCoefficients(c);
    const __m128 g = _mm_load_ps(gain);
    Stream s;
    s.load(history, 4);
    for (int64_t i = 0; i < n; ++i)
    {
        __m128 x = _mm_setr_ps(input[0], input[0], input[1], input[1]);
        input += 2;
        __m128 y = allPassStep(x, s, c);
        // Branch B of the even frame (lane 0) plus branch A of the odd (lane 3).
        __m128 sum = _mm_add_ss(y, _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3)));
        __m128 r = _mm_mul_ss(sum, g);
        emit<Replacing>(outLeft + i, r);
        emit<Replacing>(outRight + i, r);
    }
    s.store(history - 4 * n, 4);
}

template <bool Replacing>
void processStereo(const float* input, float* history, float* outLeft, float* outRight, int64_t n, const float* gain)
{
    __m128 c[kHalfBandSections];
    loadCoefficients(c);
    const __m128 g = _mm_load_ps(gain);
    // Only the lanes that pair a branch with its frame's parity reach the
    // output: each channel's even frame through branch B and its odd frame
    // through branch A. They make one vector, (left even, left odd, right
    // even, right odd), against the coefficients' (B, A, B, A).
    Stream s;
    for (int k = 0; k < kHalfBandBlockVectors; ++k)
    {
        const __m128 even = _mm_load_ps(history + 8 * k);
        const __m128 odd = _mm_load_ps(history + 8 * k + 4);
        const __m128 t = _mm_shuffle_ps(even, odd, _MM_SHUFFLE(3, 1, 2, 0));
        s.slot[k] = _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 1, 2, 0));
    }
    for (int64_t i = 0; i < n; ++i)
    {
        const __m128 frames = _mm_loadu_ps(input);
        input += 4;
        const __m128 y = allPassStep(_mm_shuffle_ps(frames, frames, _MM_SHUFFLE(3, 1, 2, 0)), s, c);
        // Left: the even frame's lane plus the odd's; right likewise.
        const __m128 sum = _mm_add_ps(y, _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 1, 1)));
        const __m128 r = _mm_mul_ps(sum, g);
        emit<Replacing>(outLeft + i, r);
        emit<Replacing>(outRight + i, _mm_movehl_ps(r, r));
    }
    // Both streams' blocks take the lanes that count; the others never
    // reach an output, whatever a change of mode makes of them.
    s.store(history - 8 * n, 8);
    s.store(history - 8 * n + 4, 8);
}
}

void HbfSseProcessMono(const float* input, float* history, float* outLeft, float* outRight, int64_t n,
                       const float* gain)
{
    processMono<false>(input, history, outLeft, outRight, n, gain);
}

void HbfSseProcessReplacingMono(const float* input, float* history, float* outLeft, float* outRight, int64_t n,
                                const float* gain)
{
    processMono<true>(input, history, outLeft, outRight, n, gain);
}

void HbfSseProcessStereo(const float* input, float* history, float* outLeft, float* outRight, int64_t n,
                         const float* gain)
{
    processStereo<false>(input, history, outLeft, outRight, n, gain);
}

void HbfSseProcessReplacingStereo(const float* input, float* history, float* outLeft, float* outRight, int64_t n,
                                  const float* gain)
{
    processStereo<true>(input, history, outLeft, outRight, n, gain);
}

const HalfBandKernel HalfBandKernelTable[4] = {HbfSseProcessMono, HbfSseProcessReplacingMono, HbfSseProcessStereo,
                                               HbfSseProcessReplacingStereo};
