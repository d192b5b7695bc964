#pragma once

#include "dsp/OnePoleFilter.h"

#include <xmmintrin.h>

// Two OnePoleFilters stepped together in lanes 0 and 1 of a vector, with
// the arithmetic of each alone; lanes 2 and 3 are ignored.
class OnePoleFilterPair
{
public:
    // Inline, as is all of it: a loop that steps a pair it made keeps the
    // pair's state in registers only while the pair's address goes nowhere.
    OnePoleFilterPair(const OnePoleFilter& first, const OnePoleFilter& second)
        : m_s(_mm_setr_ps(first.m_s, second.m_s, 0.0f, 0.0f)), m_c(_mm_setr_ps(first.m_c, second.m_c, 0.0f, 0.0f))
    {
    }

    void store(OnePoleFilter& first, OnePoleFilter& second) const
    {
        first.m_s = _mm_cvtss_f32(m_s);
        second.m_s = _mm_cvtss_f32(_mm_shuffle_ps(m_s, m_s, _MM_SHUFFLE(1, 1, 1, 1)));
    }

    __m128 process(__m128 x)
    {
        const __m128 y = _mm_mul_ps(m_c, m_s);
        m_s = _mm_add_ps(m_s, _mm_sub_ps(x, y));
        return y;
    }

private:
    __m128 m_s;
    __m128 m_c;
};
