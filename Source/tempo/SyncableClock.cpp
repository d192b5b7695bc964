/*
 * Drives a gate that opens and closes at sample offsets within the current block, posting a
 * gate-on or gate-off event through the owner at each change. Ticks, gate fraction and mode are
 * either applied at once or parked in atomics behind a flag for beginBlock to take. After each
 * block start, recompute derives the period and the on and off lengths from the owner's tempo or
 * bar, and tick posts each event in turn. endBlock or skip then moves every stored time back by
 * the block length, so offsets stay relative to the block start.
 */
#include "Source/tempo/SyncableClock.h"

#include <algorithm>
#include <cmath>

#include "Source/Voices/EventCodes.h"
#include "Source/tempo/TempoAndSync.h"

SyncableClock::SyncableClock(TempoAndSync* owner, std::uint32_t index) : SyncableTimeElement(owner, index) {}

SyncableClock::~SyncableClock() = default;

void SyncableClock::setTicks(bool deferred, std::int64_t ticks)
{
    // Clamping to 1..768 keeps the stored reciprocal finite.
    ticks = std::clamp(ticks, kMinTicks, kMaxTicks);
    if (deferred)
    {
        // The value is stored before the flag. The flag's release store pairs with the acquire
        // exchange in beginBlock, so a block start that sees the flag also sees this value.
        m_pendingTicks.store(ticks, std::memory_order_relaxed);
        m_ticksPending.store(true, std::memory_order_release);
        return;
    }
    m_ticks = ticks;
    m_inverseTicks = 1.0f / static_cast<float>(ticks);
    m_dirty = true;
}

void SyncableClock::setGateTime(bool deferred, float fraction)
{
    // Negative and NaN fractions both fail this test and become 0.
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    fraction = std::min(fraction, 1.0f);
    if (deferred)
    {
        m_pendingGate.store(fraction, std::memory_order_relaxed);
        m_gatePending.store(true, std::memory_order_release);
        return;
    }
    m_gate = fraction;
    m_dirty = true;
}

void SyncableClock::setMode(bool deferred, std::uint32_t mode)
{
    // Any value other than kInternal is taken as kHost; for example, 7 becomes kHost.
    mode = mode != kInternal ? kHost : kInternal;
    // The owner is flagged at once, even for a deferred change, so host bars are requested before
    // the new mode is taken. The owner's next beginBlock sets the flag again from the modes in
    // force.
    if (mode == kHost)
        m_pOwner->setNeedsHost();
    if (deferred)
    {
        m_pendingMode.store(mode, std::memory_order_relaxed);
        m_modePending.store(true, std::memory_order_release);
        return;
    }
    m_mode.store(mode, std::memory_order_relaxed);
    m_dirty = true;
}

std::uint32_t SyncableClock::getPendingMode() const
{
    return m_modePending.load(std::memory_order_acquire) ? m_pendingMode.load(std::memory_order_relaxed) : getMode();
}

void SyncableClock::beginBlock()
{
    // exchange clears each flag as it is read, so each parked value is taken once.
    if (m_ticksPending.exchange(false, std::memory_order_acquire))
    {
        m_ticks = m_pendingTicks.load(std::memory_order_relaxed);
        m_inverseTicks = 1.0f / static_cast<float>(m_ticks);
    }
    if (m_gatePending.exchange(false, std::memory_order_acquire))
        m_gate = m_pendingGate.load(std::memory_order_relaxed);
    if (m_modePending.exchange(false, std::memory_order_acquire))
        m_mode.store(m_pendingMode.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // The clock is marked dirty on every block, so the next recompute also picks up tempo or bar
    // changes.
    m_dirty = true;
}

void SyncableClock::setLengths(double period)
{
    // Period, on and off lengths are rounded to whole samples. For example, period 22050.4 with
    // gate 0.5 gives 22050, on 11025 and off 11025; gate 1 gives off 0.
    m_period = static_cast<std::int64_t>(period + 0.5);
    m_onLength = std::min(static_cast<std::int64_t>(period * m_gate + 0.5), m_period);
    m_offLength = m_period - m_onLength;
}

void SyncableClock::normaliseLastGateOn()
{
    // In whole periods at once: a long silence must not cost a loop.
    const std::int64_t behind = -(m_lastGateOn + m_period);
    // Moves the last gate-on forward by the fewest whole periods that bring it to -period or
    // later. For example, period 100 and last gate-on -350 give behind 250, three periods, and
    // -50.
    if (behind > 0)
        m_lastGateOn += (behind + m_period - 1) / m_period * m_period;
}

void SyncableClock::openGate(std::int64_t time)
{
    m_pOwner->postEvent(EventCode::ClockGateOn, m_index, time);
    m_gateOpen = true;
    m_lastGateOn = time;
}

void SyncableClock::closeGate(std::int64_t time)
{
    m_pOwner->postEvent(EventCode::ClockGateOff, m_index, time);
    m_gateOpen = false;
}

void SyncableClock::recompute(std::int64_t t)
{
    if (!m_dirty)
        return;
    if (getMode() == kHost)
        recomputeHost(t);
    else
        recomputeInternal(t);
    // Events are never scheduled before the current position, since the samples before t have
    // already been run.
    m_next = std::max(m_next, t);
    // Pending values stay pending: one that arrived since the block start
    // still belongs to the next one.
    m_dirty = false;
}

void SyncableClock::recomputeInternal(std::int64_t t)
{
    // For example, 44100 Hz is 2646000 samples per minute, so at 120 ticks the period is 22050
    // samples; the period is never below kMinPeriod.
    setLengths(std::max<double>(m_pOwner->getSamplesPerMinute() * m_inverseTicks, kMinPeriod));
    normaliseLastGateOn();
    // off is where this period's gate closes. t before off means the on part; t past off plus the
    // off length means the period has already ended.
    const std::int64_t off = m_lastGateOn + m_onLength;
    if (off <= t)
    {
        if (t <= off + m_offLength)
        {
            if (m_gateOpen)
                closeGate(t);
            m_next = m_lastGateOn + m_period;
        }
        else
        {
            // t lies past the period's end, for example after a shorter period was set, so the
            // gate opens at once.
            m_next = t;
        }
    }
    else
    {
        // In the on part an open gate closes at off, while a closed one waits for the period's end
        // rather than opening mid-period.
        m_next = m_gateOpen ? off : off + m_offLength;
    }
}

void SyncableClock::recomputeHost(std::int64_t t)
{
    const double bar = m_pOwner->getBarLength();
    double p = bar * m_inverseTicks;
    if (p < kMinPeriod)
    {
        // More ticks than a bar holds: as many as it does, so that the grid
        // still meets every bar start.
        const double fit = std::floor(bar / kMinPeriod);
        // For example, a bar of 1000 samples and 768 ticks give p 1.3; fit is then 31 and p about
        // 32.26. A bar shorter than kMinPeriod gives fit 0 and p equal to kMinPeriod.
        p = fit >= 1.0 ? bar / fit : kMinPeriod;
    }
    setLengths(p);
    normaliseLastGateOn();
    // x is t's place within the current tick of the bar grid. For example, bar phase 1000, t 50
    // and p 400 give 250.
    double x = std::fmod(static_cast<double>(t) + m_pOwner->getBarPhase(), p);
    // fmod keeps the sign of a negative phase, so one period is added; a NaN or infinite result
    // counts as on the grid.
    if (!(x >= 0.0))
        x = std::isfinite(x) ? x + p : 0.0;
    const auto rounded = [](double value) { return static_cast<std::int64_t>(value + 0.5); };
    // Exactly on the grid, the gate closes if open, and the tick at t opens it again.
    if (x == 0.0)
    {
        if (m_gateOpen)
            closeGate(t);
        m_next = t;
    }
    else if (x < static_cast<double>(m_onLength))
    {
        // A closed gate opens late in the on part only if more than half the off length has passed
        // since its close was due, and kMinPeriod since the last gate-on.
        if (!m_gateOpen && t - m_lastGateOn - m_onLength > m_offLength / 2 && t - m_lastGateOn >= kMinPeriod)
            openGate(t);
        m_next = m_gateOpen ? t + m_onLength - rounded(x) : t + rounded(p - x);
    }
    else if (m_gateOpen && t - m_lastGateOn <= m_onLength / 2)
    {
        // The gate opened a little ahead of the grid: it keeps its full length.
        m_next = t + m_onLength - rounded(x - p);
    }
    else
    {
        if (m_gateOpen)
            closeGate(t);
        m_next = t + rounded(p - x);
    }
    // A period that is not whole samples drifts from the bar's grid within
    // a block; catching up must not crowd the next gate onto the last one.
    // Before the first gate the last one is t itself, and nothing to keep to.
    const std::int64_t earliestOn = m_lastGateOn + kMinPeriod;
    if (m_gateOpen)
        m_next = std::max(m_next, earliestOn - m_offLength);
    else if (m_lastGateOn < t)
        m_next = std::max(m_next, earliestOn);
}

void SyncableClock::tick()
{
    const std::int64_t time = m_next;
    // A gate time of 1 leaves the off length at 0, so the gate never closes and each period posts
    // another gate-on.
    if (m_gateOpen && m_offLength > 0)
    {
        closeGate(time);
        m_next += m_offLength;
    }
    else
    {
        openGate(time);
        m_next += m_onLength;
    }
}

void SyncableClock::restart()
{
    // Zero lengths remain until the next recompute, which the dirty flag forces; skip does nothing
    // before then.
    m_dirty = true;
    m_lastGateOn = 0;
    m_next = 0;
    m_onLength = 0;
    m_offLength = 0;
    m_period = 0;
    m_gateOpen = false;
}

void SyncableClock::skip(std::int64_t length)
{
    // The period comes from a recompute; with none, stepping by zero lengths would never reach
    // length.
    if (m_period > 0 && m_next < length)
    {
        // Whole periods at once leave the gate as it was.
        const std::int64_t periods = (length - m_next) / m_period;
        m_next += periods * m_period;
        m_lastGateOn += periods * m_period;
        while (m_next < length)
        {
            if (m_gateOpen && m_offLength > 0)
            {
                m_gateOpen = false;
                m_next += m_offLength;
            }
            else
            {
                m_gateOpen = true;
                m_lastGateOn = m_next;
                m_next += m_onLength;
            }
        }
    }
    endBlock(length);
}

void SyncableClock::endBlock(std::int64_t length)
{
    // For example, next 600 after a 512-sample block becomes 88. The last gate-on goes ever more
    // negative, and normaliseLastGateOn bounds it.
    m_next -= length;
    m_lastGateOn -= length;
}
