#pragma once

#include "dsp/OnePoleFilter.h"

#include <xmmintrin.h>

// Two OnePoleFilters stepped together in lanes 0 and 1 of a vector, with
// the arithmetic of each alone; lanes 2 and 3 are ignored.
class OnePoleFilterPair
{
public:
    OnePoleFilterPair(const OnePoleFilter& first, const OnePoleFilter& second);
    void store(OnePoleFilter& first, OnePoleFilter& second) const;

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
