#pragma once

#include "dsp/TwoPoleFilter.h"

#include <emmintrin.h>

// Two TwoPoleFilters stepped together, one per lane: the same arithmetic in
// the same order as each alone, so the same samples, in half the
// instructions. For the two channels of the chorus and the echo. Inputs and
// outputs lie in lanes 0 and 1 of a vector; lanes 2 and 3 are ignored and
// come out as anything.
class TwoPoleFilterPair
{
public:
    TwoPoleFilterPair(const TwoPoleFilter& first, const TwoPoleFilter& second);
    void store(TwoPoleFilter& first, TwoPoleFilter& second) const;

    __m128 process(__m128 x)
    {
        const __m128d y =
            _mm_add_pd(_mm_sub_pd(_mm_mul_pd(m_gain, _mm_cvtps_pd(x)), _mm_mul_pd(m_a2, _mm_cvtps_pd(m_y2))),
                       _mm_mul_pd(m_a1, _mm_cvtps_pd(m_y1)));
        m_y2 = m_y1;
        m_y1 = _mm_cvtpd_ps(y);
        return m_y1;
    }

    __m128 processHighPass(__m128 x)
    {
        const __m128d v = _mm_mul_pd(m_gain, _mm_cvtps_pd(x));
        const __m128d y2 = _mm_cvtps_pd(m_y2);
        const __m128d y1 = _mm_cvtps_pd(m_y1);
        const __m128d h = _mm_add_pd(
            _mm_add_pd(_mm_sub_pd(v, _mm_mul_pd(m_a2LessOne, y2)), _mm_mul_pd(m_a1LessTwo, y1)), _mm_set1_pd(1e-16));
        const __m128d y = _mm_add_pd(_mm_sub_pd(v, _mm_mul_pd(m_a2, y2)), _mm_mul_pd(m_a1, y1));
        m_y2 = m_y1;
        m_y1 = _mm_cvtpd_ps(y);
        return _mm_cvtpd_ps(h);
    }

private:
    __m128d m_gain;
    __m128d m_a1;
    __m128d m_a2;
    __m128d m_a1LessTwo;
    __m128d m_a2LessOne;
    __m128 m_y1;
    __m128 m_y2;
};
