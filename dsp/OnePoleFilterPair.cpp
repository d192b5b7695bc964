/*
 * Packs two filters' states and coefficients into vector lanes 0 and 1, with lanes 2 and 3 zeroed;
 * store writes back the states only.
 */
#include "dsp/OnePoleFilterPair.h"

OnePoleFilterPair::OnePoleFilterPair(const OnePoleFilter& first, const OnePoleFilter& second)
    : m_s(_mm_setr_ps(first.m_s, second.m_s, 0.0f, 0.0f)), m_c(_mm_setr_ps(first.m_c, second.m_c, 0.0f, 0.0f))
{
}

void OnePoleFilterPair::store(OnePoleFilter& first, OnePoleFilter& second) const
{
    alignas(16) float s[4];
    _mm_store_ps(s, m_s);
    first.m_s = s[0];
    second.m_s = s[1];
}
