/*
 * Shapes a voice's amplitude through idle, attack, decay, sustain and release, and pans it into
 * interleaved stereo output. The level moves geometrically: each sample multiplies it by the
 * current segment's factor, taken from a table that AmpSettings fills for a velocity, and the
 * segments are bounded by the settings' levels. render calls the function for the current stage;
 * each returns how many samples it wrote, and a transition returns 0 so the loop runs the new
 * stage. start and gateOff only set flags that the stage functions act on at the next render. Pan
 * gains ramp linearly, and fadeOut ramps them to zero and then resets.
 */
#include "dsp/Amp.h"

#include <algorithm>

namespace
{
constexpr int kTopSegment = AmpSettings::kLevels - 1;
constexpr int kNeutralVelocity = 64;
}

Amp::Amp(const AmpSettings* settings, Tables* tables)
    : m_pSettings(settings), m_releaseShape(false), m_startPending(false), m_gateHeld(false), m_sustainChanged(false),
      m_fading(false), m_level(0.0f), m_stage(kIdle), m_segment(0), m_stageSamples(0), m_rampCount(0), m_pTables(tables),
      m_sustainTarget(1.0f), m_attackVelocity(kNeutralVelocity),
      m_releaseVelocity(kNeutralVelocity), m_gainLeft(0.5f), m_gainRight(0.5f), m_targetLeft(0.5f),
      m_targetRight(0.5f), m_stepLeft(0.0f), m_stepRight(0.0f)
{
}

Amp::~Amp() = default;

// Clears the envelope only; pan gains, velocities and sustain target remain, and restart clears
// those too.
void Amp::reset()
{
    m_level = 0.0f;
    m_stage = kIdle;
    m_stageSamples = 0;
    m_segment = 0;
    m_startPending = false;
    m_gateHeld = false;
    m_releaseShape = false;
    m_sustainChanged = false;
    m_fading = false;
    m_rampCount = 0;
}

void Amp::restart()
{
    reset();
    m_sustainTarget = 1.0f;
    m_attackVelocity = kNeutralVelocity;
    m_releaseVelocity = kNeutralVelocity;
    m_gainLeft = m_gainRight = m_targetLeft = m_targetRight = 0.5f;
    m_stepLeft = m_stepRight = 0.0f;
}

void Amp::fadeOut(std::int64_t samples)
{
    // An idle voice, even one with a start pending, is simply reset.
    if (m_stage == kIdle)
    {
        // A note not yet begun never sounds.
        reset();
        return;
    }
    // A second request does not restart a fade that is already running.
    if (m_fading)
        return;
    samples = std::max<std::int64_t>(samples, 1);
    m_fading = true;
    m_targetLeft = 0.0f;
    m_targetRight = 0.0f;
    // For example, gain 0.5 over 100 samples steps by -0.005. emit sets the target 0 on the last
    // step, and render then resets.
    m_stepLeft = -m_gainLeft / static_cast<float>(samples);
    m_stepRight = -m_gainRight / static_cast<float>(samples);
    m_rampCount = samples;
}

void Amp::start(int velocity, float pan)
{
    m_attackVelocity = static_cast<std::uint32_t>(velocity);
    m_releaseVelocity = m_attackVelocity;
    // The table is built now and again when the idle stage takes the start.
    m_pSettings->attackTable(velocity, m_pTables->attack);
    m_gateHeld = true;
    // Whichever stage runs next goes to attack when it sees this flag.
    m_startPending = true;
    m_sustainTarget = m_pSettings->sustain;
    m_sustainChanged = false;
    // A release shape chosen for the previous note must not carry over.
    m_releaseShape = false;
    m_fading = false;
    setPan(pan);
}

void Amp::gateOff(int releaseVelocity)
{
    m_gateHeld = false;
    // A release velocity of 0 or less keeps the attack velocity for the release table.
    if (releaseVelocity > 0)
        m_releaseVelocity = static_cast<std::uint32_t>(releaseVelocity);
}

void Amp::setPan(float pan)
{
    // pan runs from -1 to 1: 0 gives 0.5 on each side, and -1 gives left 1 and right 0.
    const float left = (1.0f - pan) * 0.5f;
    const float right = (1.0f + pan) * 0.5f;
    const std::int64_t length = m_pSettings->panRampLength;
    // An idle voice, or a zero ramp length, jumps straight to the new gains; otherwise they move
    // linearly over panRampLength samples.
    if (m_stage == kIdle || length <= 0)
    {
        m_gainLeft = m_targetLeft = left;
        m_gainRight = m_targetRight = right;
        m_rampCount = 0;
        return;
    }
    m_targetLeft = left;
    m_targetRight = right;
    m_stepLeft = (left - m_gainLeft) / static_cast<float>(length);
    m_stepRight = (right - m_gainRight) / static_cast<float>(length);
    m_rampCount = length;
}

void Amp::endRestAtFloor()
{
    // Only a sustain whose gate is released, with no start pending and a level at or below the
    // floor, drops at once to idle.
    if (m_stage != kSustain || m_gateHeld || m_startPending || m_level > m_pSettings->floor())
        return;
    m_level = 0.0f;
    m_segment = 0;
    enter(kIdle);
}

void Amp::attackChanged()
{
    // Tables are refreshed only for a stage that is using them; other stages build theirs on
    // entry.
    if (m_stage == kAttack)
        m_pSettings->attackTable(static_cast<int>(m_attackVelocity), m_pTables->attack);
}

void Amp::decayChanged()
{
    if (m_stage != kIdle)
        m_pSettings->decayTable(kNeutralVelocity, m_pTables->decay);
}

void Amp::releaseChanged()
{
    if (m_stage != kIdle)
        m_pSettings->releaseTable(static_cast<int>(m_releaseVelocity), m_pTables->release);
}

void Amp::sustainChanged()
{
    m_sustainTarget = m_pSettings->sustain;
    // The flag makes sustainRun glide to the new target.
    m_sustainChanged = true;
}

void Amp::enter(Stage stage)
{
    m_stage = stage;
    m_stageSamples = 0;
}

void Amp::setPanState(const Pan& pan)
{
    m_gainLeft = pan.left;
    m_gainRight = pan.right;
    m_rampCount = pan.rampCount;
}

// The loops below run the level and the pan on copies, which stay in
// registers: through the members every sample would wait for the last one's
// stores, which the output writes might have overwritten.
inline void Amp::emit(float sample, float* output, bool accumulate, Pan& pan) const
{
    if (accumulate)
    {
        output[0] += sample * pan.left;
        output[1] += sample * pan.right;
    }
    else
    {
        output[0] = sample * pan.left;
        output[1] = sample * pan.right;
    }
    if (pan.rampCount > 0)
    {
        // The last step lands exactly on the target, so rounding error in the steps leaves no
        // residue.
        if (--pan.rampCount == 0)
        {
            pan.left = m_targetLeft;
            pan.right = m_targetRight;
        }
        else
        {
            pan.left += m_stepLeft;
            pan.right += m_stepRight;
        }
    }
}

int Amp::attack(const float* input, float* output, int count, bool accumulate)
{
    int n = 0;
    float level = m_level;
    Pan gains = panState();
    while (n < count)
    {
        // The segment ends when the level reaches its upper bound, levels[m_segment].
        const float limit = m_pSettings->levels[m_segment];
        const float multiplier = m_pTables->attack[m_segment];
        while (n < count && level < limit)
        {
            level *= multiplier;
            emit(level * input[n], output + 2 * n, accumulate, gains);
            ++n;
        }
        // The span ended inside the segment, so the rest continues at the next call.
        if (level < limit)
            break;
        if (m_segment < static_cast<std::uint32_t>(kTopSegment))
        {
            ++m_segment;
            continue;
        }
        // After the top segment the level snaps to unity. It then goes to sustain if the target is
        // unity or above, or else to decay with a fresh table.
        level = m_pSettings->unity;
        if (m_sustainTarget >= m_pSettings->unity)
        {
            enter(kSustain);
        }
        else
        {
            m_pSettings->decayTable(kNeutralVelocity, m_pTables->decay);
            enter(kDecay);
        }
        break;
    }
    m_level = level;
    setPanState(gains);
    m_stageSamples += n;
    return n;
}

int Amp::fall(const float* input, float* output, int count, bool accumulate, const float* table, float stopLevel)
{
    const float* levels = m_pSettings->levels;
    float level = m_level;
    std::uint32_t segment = m_segment;
    // The segment that holds the level now (a sustain glide may have moved
    // it across segment bounds).
    if (segment < 1)
        segment = 1;
    // For example, levels 0.001, 0.01, 0.1, 1 and level 0.05 settle on segment 2, the one where
    // levels[1] < level <= levels[2].
    while (segment < static_cast<std::uint32_t>(kTopSegment) && level > levels[segment])
        ++segment;
    while (segment > 1 && level <= levels[segment - 1])
        --segment;

    Pan gains = panState();
    int n = 0;
    float bound = levels[segment - 1];
    float multiplier = table[segment];
    while (n < count && level > stopLevel)
    {
        // Below a segment's lower bound, the next lower segment's factor is used; segment 1 is the
        // lowest and keeps its factor below levels[0].
        if (level <= bound && segment > 1)
        {
            --segment;
            bound = levels[segment - 1];
            multiplier = table[segment];
            continue;
        }
        // Within the segment each sample waits for the last one's product
        // only: the stop and the bound are tests that leave the loop.
        while (n < count)
        {
            const float next = level * multiplier;
            // The last step is clamped to the stop level, so the level never falls below it.
            if (!(next > stopLevel))
            {
                level = std::max(next, stopLevel);
                emit(level * input[n], output + 2 * n, accumulate, gains);
                ++n;
                break;
            }
            level = next;
            emit(level * input[n], output + 2 * n, accumulate, gains);
            ++n;
            if (level <= bound && segment > 1)
                break;
        }
    }
    m_level = level;
    m_segment = segment;
    setPanState(gains);
    m_stageSamples += n;
    return n;
}

int Amp::sustainRun(const float* input, float* output, int count, bool accumulate)
{
    int n = 0;
    float level = m_level;
    Pan gains = panState();
    if (m_sustainChanged)
    {
        const float target = m_sustainTarget;
        const float rampUp = m_pSettings->rampUp;
        const float rampDown = m_pSettings->rampDown;
        // The glide multiplies by rampUp or rampDown each sample and is clamped at the target; the
        // flag clears once the target is reached.
        while (n < count && level != target)
        {
            if (level < target)
                level = std::min(level * rampUp, target);
            else
                level = std::max(level * rampDown, target);
            emit(level * input[n], output + 2 * n, accumulate, gains);
            ++n;
        }
        if (level == target)
            m_sustainChanged = false;
    }
    // With the level steady and no pan ramp running, panSteady writes the rest of the span at
    // once.
    if (gains.rampCount == 0)
    {
        m_pSettings->panSteady(input + n, output + 2 * n, count - n, level, gains.left, gains.right, accumulate);
        n = count;
    }
    for (; n < count; ++n)
        emit(level * input[n], output + 2 * n, accumulate, gains);
    m_level = level;
    setPanState(gains);
    // Sustain always consumes the whole span.
    m_stageSamples += count;
    return count;
}

void Amp::render(const float* input, float* output, int count, bool accumulate)
{
    int n = 0;
    while (n < count)
        n += renderStage(input + n, output + 2 * n, count - n, accumulate);
    // A finished fade leaves the voice idle and silent.
    if (m_fading && m_rampCount == 0)
        reset();
}

int Amp::renderStage(const float* input, float* output, int count, bool accumulate)
{
    switch (m_stage)
    {
    case kIdle:
        return idleStage(output, count, accumulate);
    case kAttack:
        return attackStage(input, output, count, accumulate);
    case kDecay:
        return decayStage(input, output, count, accumulate);
    case kSustain:
        return sustainStage(input, output, count, accumulate);
    case kRelease:
        return releaseStage(input, output, count, accumulate);
    default:
        // An unknown stage is treated as idle.
        m_stage = kIdle;
        return 0;
    }
}

int Amp::idleStage(float* output, int count, bool accumulate)
{
    // The start takes effect at this position, with the attack table rebuilt from the velocity
    // that start stored; returning 0 lets render run the attack.
    if (m_startPending)
    {
        m_pSettings->attackTable(static_cast<int>(m_attackVelocity), m_pTables->attack);
        enter(kAttack);
        return 0;
    }
    if (!accumulate)
        std::fill(output, output + 2 * count, 0.0f);
    return count;
}

int Amp::attackStage(const float* input, float* output, int count, bool accumulate)
{
    m_startPending = false;
    // Segment 0 marks a start from idle, so the level begins at the floor; a retrigger keeps the
    // current level and segment.
    if (m_segment == 0)
    {
        m_segment = 1;
        m_level = m_pSettings->floor();
    }
    // A gate released before the attack ran goes to decay, whose checks then lead on to release.
    if (!m_gateHeld)
    {
        m_pSettings->decayTable(kNeutralVelocity, m_pTables->decay);
        enter(kDecay);
        return 0;
    }
    return attack(input, output, count, accumulate);
}

int Amp::decayStage(const float* input, float* output, int count, bool accumulate)
{
    const AmpSettings& settings = *m_pSettings;
    if (m_startPending)
    {
        enter(kAttack);
        return 0;
    }
    // For example, a sustain raised above the current level moves straight to sustain.
    if (m_sustainTarget >= m_level)
    {
        enter(kSustain);
        return 0;
    }
    if (!m_gateHeld)
    {
        settings.decayTable(kNeutralVelocity, m_pTables->decay);
        settings.releaseTable(static_cast<int>(m_releaseVelocity), m_pTables->release);
        // When the release setting exceeds the decay setting, the release falls by the decay
        // table.
        m_releaseShape = settings.release > settings.decay;
        enter(kRelease);
        return 0;
    }
    const int done = fall(input, output, count, accumulate, m_pTables->decay, m_sustainTarget);
    // The level has reached the target, so it is snapped there and sustain holds it.
    if (!(m_level > m_sustainTarget))
    {
        m_level = m_sustainTarget;
        enter(kSustain);
    }
    return done;
}

int Amp::sustainStage(const float* input, float* output, int count, bool accumulate)
{
    // The release is checked before a pending start, so a retrigger after gate-off passes through
    // release, which goes to attack at once.
    if (!m_gateHeld)
    {
        m_pSettings->releaseTable(static_cast<int>(m_releaseVelocity), m_pTables->release);
        enter(kRelease);
        return 0;
    }
    if (m_startPending)
    {
        enter(kAttack);
        return 0;
    }
    return sustainRun(input, output, count, accumulate);
}

int Amp::releaseStage(const float* input, float* output, int count, bool accumulate)
{
    if (m_startPending)
    {
        enter(kAttack);
        return 0;
    }
    const float floorLevel = m_pSettings->floor();
    const int done =
        fall(input, output, count, accumulate, m_releaseShape ? m_pTables->decay : m_pTables->release, floorLevel);
    // At the floor the voice goes idle; segment 0 makes the next attack start from the floor.
    if (!(m_level > floorLevel))
    {
        m_level = 0.0f;
        m_segment = 0;
        enter(kIdle);
    }
    return done;
}
