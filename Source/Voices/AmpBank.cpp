/*
 * Renders one amplifier per voice into a shared stereo mix, applying queued voice events at the
 * exact sample they are stamped with. process pops events from the cue and splits the block at
 * each event's time. Between slices, apply records setting changes as flags and routes gate events
 * to the voices of the addressed groups, and applyChanges then hands the flagged changes to every
 * amplifier at once. After the block it reduces the amplifiers to per-group stage masks and levels
 * and rebuilds the caller's active-voice mask and the set of voices resting at the floor. Without
 * setGroups, gate events reach no voice; without setInputs, every voice is skipped.
 */
#include "Source/Voices/AmpBank.h"

#include "Source/Voices/EventCodes.h"
#include "Source/Voices/NoteControl.h"
#include "Source/Voices/VoiceState.h"
#include "Source/parameters/EngineValue.h"
#include "Source/parameters/ParameterIndices.h"
#include "dsp/VoiceBuffers.h"
#include "simd/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// Bit i of an array of 64-bit words is bit i & 63 of word i >> 6; for example, i = 70 reads bit 6
// of word 1.
bool isSet(const std::uint64_t* bits, int i)
{
    return ((bits[i >> 6] >> (i & 63)) & 1) != 0;
}

// A time or amount from an event, when it is a usable positive number.
bool positive(float value)
{
    // NaN, infinities, zero and negatives are all rejected, so an event carrying one of them
    // leaves the previous setting in place.
    return std::isfinite(value) && value > 0.0f;
}
}

AmpBank::AmpBank()
    : m_function(0), m_unisonMode(0), m_pCue(nullptr), m_attackChanged(false), m_decayChanged(false),
      m_releaseChanged(false), m_sustainChanged(false), m_started(false), m_atFloor{0, 0}, m_inputs{},
      m_pGroups(nullptr)
{
    // Only these two SIMD paths change the pan steady level; any other path keeps the value
    // AmpSettings starts with.
    const SimdPath path = SystemInfo().simdPath();
    if (path == SimdPath::Avx512)
        m_settings.panSteady = panSteadyLevelWide;
    else if (path == SimdPath::Avx2)
        m_settings.panSteady = panSteadyLevelAvx2;
    // m_amps[v] and m_tables[v] are paired by index, and every amplifier shares the one
    // m_settings.
    for (int v = 0; v < kVoices; ++v)
        m_amps[v].bind(&m_settings, &m_tables[v]);
}

AmpBank::~AmpBank() = default;

void AmpBank::setSampleRate(float hostRate)
{
    // A non-positive or non-finite rate is ignored, and the previous rate stays.
    if (positive(hostRate))
        m_settings.setSampleRate(hostRate);
}

void AmpBank::setInputs(const VoiceBuffers* records)
{
    // records must hold kVoices entries; only each entry's filterOutput pointer is kept, and a
    // null pointer makes process skip that voice.
    for (int v = 0; v < kVoices; ++v)
        m_inputs[v] = records[v].filterOutput;
}

void AmpBank::reset()
{
    // Pending setting flags and the floor set are dropped together with the amplifiers' state.
    m_attackChanged = m_decayChanged = m_releaseChanged = m_sustainChanged = false;
    m_atFloor[0] = m_atFloor[1] = 0;
    for (Amp& amp : m_amps)
        amp.restart();
}

template <typename Action>
void AmpBank::forEachAddressedVoice(std::int64_t value, Action action)
{
    // With no groups set, every gate, release and restart event addresses no voice.
    if (!m_pGroups)
        return;
    for (int g = 0; g < kGroups; ++g)
    {
        // Bit kGroupMaskShift + g of the value selects group g, while gate events keep their
        // velocity in the low 8 bits; for example, bit 18 addresses group 2.
        if (((value >> (EventCode::kGroupMaskShift + g)) & 1) == 0)
            continue;
        NoteControl& group = m_pGroups[g];
        action(group);
    }
}

void AmpBank::apply(const VoiceEvent& event)
{
    const float f = engineValueAsFloat(event.value);
    switch (event.code)
    {
    case Param::Function:
        m_function = event.value;
        break;
    case Param::UnisonMode:
        m_unisonMode = event.value;
        break;
    case Param::KbdVelToAttack:
        // The value stored is ln(1/f)/64: f = 1 gives 0, f = 0.5 gives about 0.0108, and f above 1
        // gives a negative value.
        if (positive(f))
            m_settings.velAttack = std::log(1.0f / f) * 0.015625f;
        break;
    case Param::KbdVelToRelease:
        if (positive(f))
            m_settings.velRelease = std::log(1.0f / f) * 0.015625f;
        break;
    case Param::AmpAttack:
        if (positive(f))
        {
            // The new time only reaches the amplifiers at the next applyChanges, which runs before
            // the next slice is rendered.
            m_settings.attack = f;
            m_attackChanged = true;
        }
        break;
    case Param::AmpDecay:
        if (positive(f))
        {
            m_settings.decay = f;
            m_decayChanged = true;
        }
        break;
    case Param::AmpRelease:
        if (positive(f))
        {
            m_settings.release = f;
            m_releaseChanged = true;
        }
        break;
    case Param::AmpSustain:
        if (std::isfinite(f))
        {
            // Unlike the times, zero and negative values are allowed here: they clamp up to the
            // settings' floor, and anything above unity clamps down to unity.
            m_settings.sustain = std::clamp(f, m_settings.floor(), m_settings.unity);
            m_sustainChanged = true;
        }
        break;
    case EventCode::GateOn:
        // Set even when the mask addresses no group, which keeps process from taking its all-idle
        // shortcut for this block.
        m_started = true;
        forEachAddressedVoice(event.value, [&](NoteControl& group) {
            const int velocity = static_cast<int>(event.value & 255);
            // One pan offset is drawn per group and gate, and voicePan spreads it over the group's
            // voices.
            const float offset = group.nextPanOffset();
            for (int i = 0; i < group.voiceCount(); ++i)
                m_amps[group.voice(i).index()].start(velocity, group.voicePan(i, offset));
        });
        break;
    case EventCode::FadeVoices:
        // Unlike the gate events, this ignores group masks and reaches every amplifier; the value
        // is the fade length in engine samples.
        for (Amp& amp : m_amps)
            amp.fadeOut(event.value);
        break;
    case EventCode::GateOff:
        forEachAddressedVoice(event.value, [&](NoteControl& group) {
            for (int i = 0; i < group.voiceCount(); ++i)
                m_amps[group.voice(i).index()].gateOff(static_cast<int>(event.value & 255));
        });
        break;
    case EventCode::EnvelopeRestart:
        forEachAddressedVoice(event.value, [&](NoteControl& group) {
            for (int i = 0; i < group.voiceCount(); ++i)
                m_amps[group.voice(i).index()].restartFromFloor();
        });
        break;
    case EventCode::Hold2Pedal:
        m_settings.hold2 = event.value;
        // A hold-2 change is flagged as a release change, so applyChanges calls releaseChanged on
        // every amplifier.
        m_releaseChanged = true;
        break;
    default:
        break;
    }
}

void AmpBank::applyEventsUpTo(std::int64_t time)
{
    // An event stamped earlier than the current time (the queue's lanes are
    // not merged by time) is applied now rather than never.
    while (m_event.time >= 0 && m_event.time <= time)
    {
        // m_event always holds the next unapplied event; a negative time ends the loop and counts
        // as no further events.
        apply(m_event);
        m_event = m_pCue->pop();
    }
}

void AmpBank::applyChanges()
{
    if (!(m_attackChanged || m_decayChanged || m_releaseChanged || m_sustainChanged))
        return;
    for (Amp& amp : m_amps)
    {
        if (m_attackChanged)
            amp.attackChanged();
        if (m_decayChanged)
            amp.decayChanged();
        if (m_releaseChanged)
            amp.releaseChanged();
        // Idle amplifiers are left out of the sustain update.
        if (m_sustainChanged && amp.stage() != Amp::kIdle)
            amp.sustainChanged();
    }
    m_attackChanged = m_decayChanged = m_releaseChanged = m_sustainChanged = false;
}

void AmpBank::process(ControlCue<VoiceEvent>& cue, float* mix, int frames, std::uint64_t* activeMask,
                      std::int64_t* stageMasks, float* levels, std::int64_t inputOffset, bool floorRests)
{
    m_pCue = &cue;
    // The cue is only used during this call; m_pCue is cleared before return.
    m_event = cue.pop();
    m_started = false;
    constexpr std::int64_t kAfterBlock = std::numeric_limits<std::int64_t>::max();
    const bool wasActive = (activeMask[0] | activeMask[1]) != 0;
    if (!wasActive)
    {
        std::fill(mix, mix + 4 * static_cast<std::size_t>(frames), 0.0f);
    }
    else
    {
        // Each slice ends at the next event's time or at the block end. For example, with frames =
        // 64 and events at 10 and 40, the slices are 0–10, 10–40 and 40–64.
        for (std::int64_t t = 0; t < frames;)
        {
            applyEventsUpTo(t);
            const std::int64_t next = m_event.time < 0 ? frames : std::min<std::int64_t>(m_event.time, frames);
            applyChanges();
            // Two engine samples per host sample: a 30-sample slice renders 60 engine samples. The
            // input pointer advances by 2·t and the mix pointer by 4·t.
            const int count = static_cast<int>(2 * (next - t));
            bool first = true;
            for (int v = 0; v < kVoices; ++v)
            {
                if (!isSet(activeMask, v) || !m_inputs[v])
                    continue;
                // The last argument is false only for the first voice rendered in the slice, which
                // tells render whether an earlier voice has already written the slice.
                m_amps[v].render(m_inputs[v] - inputOffset + 2 * t, mix + 4 * t, count, !first);
                first = false;
            }
            // If no voice rendered, the slice is zeroed here.
            if (first)
                std::fill(mix + 4 * t, mix + 4 * next, 0.0f);
            t = next;
        }
    }
    // process pops afresh at its start, so any event still in m_event after the block would be
    // lost; everything left is applied now.
    applyEventsUpTo(kAfterBlock);
    applyChanges();
    m_pCue = nullptr;

    // A voice at rest at the floor that was let go ends as it would have.
    const bool anyAtFloor = (m_atFloor[0] | m_atFloor[1]) != 0;
    // This runs after the block's events, so a gate-off from this block has already reached the
    // amplifier. A floor voice that the caller put back into activeMask was rendered and is not
    // ended here.
    if (anyAtFloor)
        for (int v = 0; v < kVoices; ++v)
            if (isSet(m_atFloor, v) && !isSet(activeMask, v))
                m_amps[v].endRestAtFloor();

    std::fill(stageMasks, stageMasks + kStageMasks, 0);
    if (!wasActive && !m_started && !anyAtFloor)
    {
        // Only a start takes an amplifier out of idle, where its level is 0:
        // every group is idle.
        stageMasks[Amp::kIdle] = (std::int64_t(1) << kGroups) - 1;
        std::fill(levels, levels + kGroups, 0.0f);
        return;
    }
    for (int g = 0; g < kGroups; ++g)
    {
        int stage = Amp::kIdle;
        float level = 0.0f;
        if (m_pGroups && m_pGroups[g].voiceCount() > 0)
        {
            NoteControl& group = m_pGroups[g];
            // A group's level is taken from its first voice only, while its stage is the largest
            // stage value among all its voices, starting from kIdle.
            level = m_amps[group.voice(0).index()].level();
            for (int i = 0; i < group.voiceCount(); ++i)
                stage = std::max<int>(stage, m_amps[group.voice(i).index()].stage());
        }
        levels[g] = level;
        // Each group sets exactly one bit across all the stage masks.
        stageMasks[stage] |= std::int64_t(1) << g;
    }
    activeMask[0] = activeMask[1] = 0;
    m_atFloor[0] = m_atFloor[1] = 0;
    for (int v = 0; v < kVoices; ++v)
    {
        const std::uint64_t bit = std::uint64_t(1) << (v & 63);
        // A voice goes into at most one of the two masks: with floorRests, a resting voice is
        // recorded only as at floor; otherwise it is active while it is not idle or has a start
        // pending.
        if (floorRests && m_amps[v].restsAtFloor())
            m_atFloor[v >> 6] |= bit;
        else if (m_amps[v].stage() != Amp::kIdle || m_amps[v].startPending())
            activeMask[v >> 6] |= bit;
    }
}
