/*
 * Loads two filters' coefficients into double lanes, with a1 - 2 and a2 - 1 precomputed for the
 * high-pass form. It stores lanes 0 and 1 of the state back into the filters; coefficients are
 * never written back.
 */
#include "dsp/TwoPoleFilterPair.h"

TwoPoleFilterPair::TwoPoleFilterPair(const TwoPoleFilter& first, const TwoPoleFilter& second)
    : m_gain(_mm_setr_pd(first.m_gain, second.m_gain)), m_a1(_mm_setr_pd(first.m_a1, second.m_a1)),
      m_a2(_mm_setr_pd(first.m_a2, second.m_a2)),
      m_a1LessTwo(_mm_setr_pd(double(first.m_a1) - 2.0, double(second.m_a1) - 2.0)),
      m_a2LessOne(_mm_setr_pd(double(first.m_a2) - 1.0, double(second.m_a2) - 1.0)),
      m_y1(_mm_setr_ps(first.m_y1, second.m_y1, 0.0f, 0.0f)), m_y2(_mm_setr_ps(first.m_y2, second.m_y2, 0.0f, 0.0f))
{
}

void TwoPoleFilterPair::store(TwoPoleFilter& first, TwoPoleFilter& second) const
{
    // Aligned to 16 bytes, as _mm_store_ps requires.
    alignas(16) float y1[4];
    alignas(16) float y2[4];
    _mm_store_ps(y1, m_y1);
    _mm_store_ps(y2, m_y2);
    first.m_y1 = y1[0];
    first.m_y2 = y2[0];
    second.m_y1 = y1[1];
    second.m_y2 = y2[1];
}
