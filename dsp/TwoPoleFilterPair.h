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
    // Inline, as is all of it: a loop that steps a pair it made keeps the
    // pair's state in registers only while the pair's address goes nowhere.
    TwoPoleFilterPair(const TwoPoleFilter& first, const TwoPoleFilter& second)
        : m_gain(_mm_setr_pd(first.m_gain, second.m_gain)), m_a1(_mm_setr_pd(first.m_a1, second.m_a1)),
          m_a2(_mm_setr_pd(first.m_a2, second.m_a2)),
          m_a1LessTwo(_mm_setr_pd(double(first.m_a1) - 2.0, double(second.m_a1) - 2.0)),
          m_a2LessOne(_mm_setr_pd(double(first.m_a2) - 1.0, double(second.m_a2) - 1.0)),
          m_y1(_mm_setr_ps(first.m_y1, second.m_y1, 0.0f, 0.0f)),
          m_y2(_mm_setr_ps(first.m_y2, second.m_y2, 0.0f, 0.0f))
    {
    }

    void store(TwoPoleFilter& first, TwoPoleFilter& second) const
    {
        first.m_y1 = _mm_cvtss_f32(m_y1);
        first.m_y2 = _mm_cvtss_f32(m_y2);
        second.m_y1 = _mm_cvtss_f32(_mm_shuffle_ps(m_y1, m_y1, _MM_SHUFFLE(1, 1, 1, 1)));
        second.m_y2 = _mm_cvtss_f32(_mm_shuffle_ps(m_y2, m_y2, _MM_SHUFFLE(1, 1, 1, 1)));
    }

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
