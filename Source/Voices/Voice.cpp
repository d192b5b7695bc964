/*
 * Runs the voice engine's per-block work. Control and note events are popped from their cues and
 * applied tick by tick, the voice groups tick, and the oscillators, mixer, filter bank and
 * amplifier bank then render the voices the groups mark into the mix. The settings shared by
 * groups and voices live in this object and reach them through pointers into it, set up in the
 * constructor. setBlockSize must succeed before process renders anything; until then process only
 * drains the cues. When nothing sounds and every group is at rest, the groups stop ticking and
 * only tick counts and pulse-width phases move, until wake or an event that reaches the groups
 * brings them up to date in one step.
 */
#include "Source/Voices/Voice.h"

#include "Source/Voices/EventCodes.h"
#include "Source/Voices/ParameterScaling.h"
#include "Source/parameters/EngineValue.h"
#include "Source/parameters/ParameterIndices.h"
#include "dsp/AlignedMemory.h"
#include "dsp/BasicWaves.h"
#include "dsp/Conversions.h"
#include "dsp/Harmonics.h"
#include "dsp/ModEnvelope.h"
#include "dsp/SilentAudioInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace
{
// Bit i of a 128-bit map held as two words: i >> 6 picks the word and i & 63 the bit, so voice 70
// is bit 6 of word 1.
bool isSet(const std::uint64_t* bits, int i)
{
    return ((bits[i >> 6] >> (i & 63)) & 1) != 0;
}

// Pops and discards until the cue answers with a negative time, which is how every loop here
// recognises an empty cue.
void drain(ControlCue<VoiceEvent>& cue)
{
    for (VoiceEvent event = cue.pop(); event.time >= 0; event = cue.pop())
    {
    }
}

// Steps per tick that cover the 24-bit envelope range in the given time.
std::int64_t envelopeStep(float seconds, float hostRate)
{
    // Example: one second at 44100 Hz gives 536870912 / 44100.5, truncated to 12173 per tick. The
    // floor of 1 keeps an envelope moving even when a very long time would round the step to zero.
    return std::max<std::int64_t>(truncate(536870912.0 / (static_cast<double>(seconds) * hostRate + 0.5)), 1);
}

std::int64_t clampLevel(std::int64_t level)
{
    // Sustain levels are kept inside the envelope's range, so an out-of-range parameter cannot
    // place the sustain above the top or below zero.
    return std::clamp<std::int64_t>(level, 0, ModEnvelope::kTop);
}

// Parameter codes per global LFO (waveform, rate, intro, sync); applyControlEvent splits its eight
// LFO codes by this count.
constexpr std::int64_t kLfoCodes = 4;
// The third source's pink noise.
constexpr std::int32_t kThirdSourcePink = 2;
// The filter's glide targets run 0..255.
constexpr float kFilterTargetTop = 255.0f;
// The separation parameter's range in semitones.
constexpr float kSeparationRange = 24.0f;
// Key tracking in 256ths.
constexpr float kKeyTrackingUnity = 256.0f;
// The amplifier's sustain reaches the envelope's top; the filter's sustain
// moves in hundredths of 2^24.
constexpr double kSustainTop = static_cast<double>(ModEnvelope::kTop);
// Example: a sustain of 50 gives 8388608.
constexpr double kSustainPercentStep = 167772.16;
// A tick in samples at the engine's rate, twice the host's.
constexpr std::int64_t kEngineTickSamples = Engine::kTickSamples;
// The bend range in 256ths of a semitone; the target takes it in 64ths of
// the bend.
constexpr std::int64_t kBendRangeUnitsPerSemitone = 256;
// A bend times the range in 256ths, shifted right by this, is the target each group receives;
// applyPitchBend and the BendAmount case both use it.
constexpr int kBendTargetShift = 6;
}

// Every Voice is allocated here, and populatePages is called on the fresh memory before the
// constructor runs.
void* Voice::operator new(std::size_t size)
{
    void* memory = ::operator new(size);
    populatePages(memory, size);
    return memory;
}

void Voice::operator delete(void* p)
{
    ::operator delete(p);
}

// Groups and voices receive pointers into this object (m_noteSettings, the voice states,
// m_freeVoices), so its members must be wired before any of them is set up. m_hold2ScaleInForce
// starts at 0, which differs from every accepted scale, so the applyHold2Scale call below always
// applies the initial 2.0.
Voice::Voice(bool hasAudioInput)
    : m_renderMask{0, 0}, m_freeVoices{~std::uint64_t(0), ~std::uint64_t(0)},
      m_pOscillators(OscillatorsFloat::create()), m_pMixer(new OscillatorMixer), m_bends{},
      m_bendRange(2 * 256), m_filterTarget{0, 0, 0}, m_filterStep{0, 0, 0}, m_filterGlideActive(0),
      m_filterGlideCounter(0), m_filterSettling(true), m_programSettling(false), m_editedUserWaves(0),
      m_pAudioInput(hasAudioInput ? new AudioInput : new SilentAudioInput), m_sampleRate(44100.0f), m_wavesStale(true),
      m_blockSize(0), m_tickCapacity(0), m_blockTicks(0), m_carry(0), m_restTicks(0), m_restLfoTicks(0),
      m_resting(false), m_restPwmStep{0.0f, 0.0f}, m_restPwmPhases{}, m_restPwmCount{0, 0}, m_restPwmIndex{},
      m_renderedNone(true), m_tickOffset(0), m_voiceMode(-1), m_polyphony(-1), m_pControlCue(nullptr),
      m_pNoteCue(nullptr), m_buffers{}, m_hold2Scale(2.0f), m_hold2ScaleInForce(0.0f)
{
    m_oscillatorSettings.oscillatorSection = m_pOscillators.get();
    m_pOscillators->setAudioInput(m_pAudioInput.get());

    m_noteSettings.oscillators = &m_oscillatorSettings;
    m_noteSettings.control = &m_controlSettings;
    m_noteSettings.aux = &m_auxSettings;
    m_noteSettings.filter = &m_filterBank.settings();
    m_noteSettings.envelopes = m_envelopeParameters;
    m_noteSettings.lfos = m_lfoParameters;
    m_noteSettings.globalLfos = m_globalLfos;
    m_noteSettings.random = &m_random;

    // Each global LFO reads its own parameter block, the same one the voices find through
    // m_noteSettings.lfos.
    for (int i = 0; i < 2; ++i)
        m_globalLfos[i].bind(&m_lfoParameters[i]);
    // Each voice state is bound to its own buffers and pushed onto the pool in index order; groups
    // later take voices from the pool's end.
    for (int v = 0; v < kVoices; ++v)
    {
        m_voiceStates[v].init(v, &m_noteSettings);
        m_voiceStates[v].setBuffers(&m_buffers[v]);
        m_pool.push(&m_voiceStates[v]);
    }
    // Every group shares the engine's free-voice map, and each sets its bits when it takes voices
    // from the pool.
    for (int g = 0; g < kGroups; ++g)
        m_noteControls[g].setup(g, &m_noteSettings, this, m_freeVoices);
    m_ampBank.setGroups(m_noteControls);
    // Starts in mode 0, which gives each group one voice while the budget lasts.
    setVoiceMode(0, 1);
    applyHold2Scale();
    for (ModEnvelopeParameters& parameters : m_envelopeParameters)
        parameters.releaseScale = 1.0f;
    // Passing false leaves the wave tables stale; prepareWaves builds them later.
    setSampleRate(m_sampleRate, false);
}

Voice::~Voice() = default;

// Brings the engine back to its freshly built state for a new run. Its voices are taken back and
// handed out again, and filter glides jump to their targets. The random source and the DSP
// sections restart last, after every step that may draw from them.
void Voice::reset()
{
    m_controlSettings.setPortamento(true);
    m_ampBank.reset();
    for (ModEnvelopeParameters& parameters : m_envelopeParameters)
    {
        parameters.hold2 = false;
        parameters.releaseScale = 1.0f;
    }
    m_filterGlideCounter = 0;
    settleFilter();
    std::fill(std::begin(m_bends), std::end(m_bends), 0);
    m_carry = 0;
    m_restTicks = 0;
    m_restLfoTicks = 0;
    m_resting = false;
    m_renderedNone = true;
    m_renderMask[0] = m_renderMask[1] = 0;
    // Rebuilds the pool before the groups are reset, so each group holds its share of voices again
    // when it resets.
    restartVoices();
    for (NoteControl& group : m_noteControls)
        group.reset();
    // Taking voices back drew seeds: the draws start after it.
    m_random = RandomSource();
    m_pOscillators->restart();
    m_pMixer->restart();
    m_filterBank.restart();
    m_globalLfos[0].restart();
    m_globalLfos[1].restart();
}

// Every group gives back all its voices, and the pool is then rebuilt from scratch in index order.
// Each voice is thus restarted exactly once and the pool holds no duplicates.
void Voice::restartVoices()
{
    for (NoteControl& group : m_noteControls)
        group.returnVoices(0, m_pool);
    m_pool.count = 0;
    for (VoiceState& voice : m_voiceStates)
    {
        voice.restart();
        m_pool.push(&voice);
    }
    m_freeVoices[0] = m_freeVoices[1] = ~std::uint64_t(0);
    // Clearing the remembered mode defeats setVoiceMode's early return, so the call below really
    // redistributes the voices.
    m_voiceMode = -1;
    m_polyphony = -1;
    setVoiceMode(0, 1);
}

// Non-finite or non-positive rates are ignored, which leaves the previous rate in force.
void Voice::setSampleRate(float hostRate, bool buildWaves)
{
    if (!std::isfinite(hostRate) || hostRate <= 0.0f)
        return;
    m_sampleRate = hostRate;
    m_oscillatorSettings.setSampleRate(hostRate);
    m_pOscillators->setSampleRate(hostRate);
    m_wavesStale = true;
    if (buildWaves)
        prepareWaves();
    m_ampBank.setSampleRate(hostRate);
    m_filterBank.setSampleRate(hostRate);
    for (LfoParameters& parameters : m_lfoParameters)
        parameters.hostSampleRate = hostRate;
    // What was rendered ahead belongs to the old rate.
    m_carry = 0;
}

// Cheap to call often, because the tables are rebuilt only after a rate change has marked them
// stale.
void Voice::prepareWaves()
{
    if (!m_wavesStale)
        return;
    m_pOscillators->waveMipMap().setSampleRate(m_sampleRate);
    m_wavesStale = false;
}

// Only an oscillator set to one of the two user waves has its tables touched in advance.
void Voice::prefaultUserWaves(const std::int64_t (&waves)[2]) const
{
    for (int oscillator = 0; oscillator < 2; ++oscillator)
        if (waves[oscillator] == kWaveUser1 || waves[oscillator] == kWaveUser2)
            m_pOscillators->waveMipMap().prefaultTables(oscillator);
}

// The levels array holds both user waves back to back, kHarmonicCount each: index / kHarmonicCount
// picks the wave and index % kHarmonicCount the harmonic.
void Voice::prepareUserWaves(const std::int64_t* levels, bool forProcess)
{
    Harmonics waves[2];
    for (int index = 0; index < 2 * kHarmonicCount; ++index)
    {
        // As applyHarmonicLevel takes them.
        const auto level = static_cast<unsigned char>(std::clamp<std::int64_t>(levels[index], 0, 255));
        waves[index / kHarmonicCount].setLevel(index % kHarmonicCount, level);
    }
    m_pOscillators->waveMipMap().prepareUserWaves(waves[0], waves[1], forProcess);
}

void Voice::prefaultBuffers(int part, int parts) const
{
    // Every voice at short blocks, where a page fault weighs most against a
    // block's time; at longer ones the voices a big chord takes first, the
    // last (the pool hands them out from its end).
    constexpr std::size_t kMostBytes = std::size_t(1) << 20;
    const std::size_t perVoice =
        m_pOscillators->voiceBufferBytes() + m_pMixer->voiceBufferBytes() + m_filterBank.voiceBufferBytes();
    // At most about 1 MiB of voice buffers is touched across all parts, and never more than every
    // voice.
    const int voices = static_cast<int>(std::min<std::size_t>(kVoices, kMostBytes / std::max<std::size_t>(perVoice, 1)));
    // Part 0 the last voices, which come first.
    const int end = kVoices - voices * part / parts;
    // Consecutive parts meet exactly, because part p's begin is part p + 1's end. Were kVoices and
    // voices 32 with 4 parts, part 0 would cover voices 28..31 and part 3 voices 0..7.
    const int begin = kVoices - voices * (part + 1) / parts;
    m_pOscillators->prefaultBuffers(begin, end);
    m_pMixer->prefaultBuffers(begin, end);
    m_filterBank.prefaultBuffers(begin, end);
}

// Requests for the size already in force are ignored. After a failed allocation m_blockSize is 0,
// so the same size is tried again on the next call.
void Voice::setBlockSize(int frames)
{
    if (frames == m_blockSize || frames <= 0)
        return;
    // Whole ticks, rounded up, so a partial last tick still has room.
    const int ticks = (frames + kTickFrames - 1) / kTickFrames;
    // Zeroed before allocating: if a throw leaves some sections resized, process still sees no
    // usable block size.
    m_blockSize = 0;
    m_tickCapacity = 0;
    m_carry = 0;
    try
    {
        m_oscillatorSettings.resizeWaveChanges(ticks);
        m_pOscillators->setBlockSize(ticks);
        m_pOscillators->assignVoiceBuffers(m_buffers);
        m_pMixer->setBlockSize(ticks);
        m_pMixer->assignVoiceBuffers(m_buffers);
        m_filterBank.setBlockSize(ticks);
        m_filterBank.assignVoiceBuffers(m_buffers);
        m_ampBank.setInputs(m_buffers);
        m_pAudioInput->setBlockSize(frames);
    }
    catch (const std::bad_alloc&)
    {
        // process answers with silence until a block size fits.
        return;
    }
    m_blockSize = frames;
    m_tickCapacity = ticks;
}

// Modes 2..8 give each group that many voices, mode 1 gives each the polyphony, and any other mode
// gives one, clamped to a group's maximum. Groups take their share in index order until the voice
// budget runs out.
void Voice::setVoiceMode(int mode, int polyphony)
{
    if (mode == m_voiceMode && polyphony == m_polyphony)
        return;
    int perGroup = (mode >= 2 && mode <= 8) ? mode : (mode == 1 ? polyphony : 1);
    perGroup = std::clamp(perGroup, 0, NoteControl::kMaxVoices);
    int counts[kGroups];
    int budget = kVoices;
    // A group gets the full share, and once fewer than a share remain, every later group gets
    // none. With a hypothetical budget of 20 and a share of 8, groups 0 and 1 get 8 each, 4 are
    // left over, and all later groups get 0.
    for (int& count : counts)
    {
        count = perGroup;
        budget -= perGroup;
        if (budget < perGroup)
            perGroup = budget = 0;
    }
    // All shrinking groups return their voices before any group grows, so the voices they release
    // are in the pool for the groups that take more.
    for (int g = 0; g < kGroups; ++g)
    {
        if (m_noteControls[g].voiceCount() <= counts[g])
            continue;
        // A voice leaving its group stops sounding at once.
        for (int i = counts[g]; i < m_noteControls[g].voiceCount(); ++i)
            m_ampBank.resetVoice(m_noteControls[g].voice(i).index());
        m_noteControls[g].returnVoices(counts[g], m_pool);
    }
    for (int g = 0; g < kGroups; ++g)
        m_noteControls[g].setVoiceCount(counts[g], m_pool);
    m_voiceMode = mode;
    m_polyphony = polyphony;
}

// May be called from another thread: the value is only stored here, and the audio thread picks it
// up in applyHold2Scale at the next block.
void Voice::setHold2Scale(float scale)
{
    if (std::isfinite(scale) && scale > 0.0f)
        m_hold2Scale.store(scale, std::memory_order_relaxed);
}

void Voice::applyHold2Scale()
{
    const float scale = m_hold2Scale.load(std::memory_order_relaxed);
    // Unchanged scales cost one load per block.
    if (scale == m_hold2ScaleInForce)
        return;
    m_hold2ScaleInForce = scale;
    for (ModEnvelopeParameters& parameters : m_envelopeParameters)
    {
        parameters.hold2Scale = scale;
        // An envelope already held by the pedal takes the new scale as its release scale at once;
        // the others take it when the pedal goes down.
        if (parameters.hold2)
            parameters.releaseScale = scale;
    }
    m_ampBank.setHold2Scale(scale);
}

// Renders one block of frames. cues[1] carries control events, cues[3] note events, and cues[0]
// goes to the amplifier bank. Returns whether any voice was left to sound.
bool Voice::process(ControlCue<VoiceEvent>* cues, float** inputs, float* mix, int frames, std::int64_t channelMask,
                    std::int64_t* groupMasks, float* groupLevels)
{
    if (m_blockSize <= 0 || frames <= 0 || frames > m_blockSize)
    {
        // No buffers for this block: every queued event is still consumed.
        drain(cues[1]);
        drain(cues[3]);
        drain(cues[0]);
        if (frames > 0)
            std::fill(mix, mix + 4 * static_cast<std::size_t>(frames), 0.0f);
        return false;
    }
    // The engine runs at twice the host's rate, so a block of frames is twice as many engine
    // samples.
    const std::int64_t samples = 2 * static_cast<std::int64_t>(frames);
    applyHold2Scale();
    m_pAudioInput->setInputs(inputs, m_carry, frames);
    // Samples carried over from the last block already cover part of this one, so only the rest
    // needs whole ticks, rounded up. A carry that covers the whole block gives 0 ticks.
    m_blockTicks = static_cast<int>(std::max<std::int64_t>((frames - m_carry / 2 + kTickFrames - 1) / kTickFrames, 0));
    // With a lead-in the loop's ticks start one later than the event times count, so an event
    // stamped t is due at tick t - 1.
    m_tickOffset = m_carry > 0 ? 1 : 0;
    m_pControlCue = &cues[1];
    m_pNoteCue = &cues[3];
    processControlBlocks(groupMasks[0]);

    // A group's voices join the render mask only if its channel bit is set. Voices back in the
    // free map are then removed, whichever group marked them.
    for (int g = 0; g < kGroups; ++g)
    {
        if (((channelMask >> g) & 1) == 0)
            continue;
        m_renderMask[0] |= m_noteControls[g].voiceMask()[0];
        m_renderMask[1] |= m_noteControls[g].voiceMask()[1];
    }
    m_renderMask[0] &= ~m_freeVoices[0];
    m_renderMask[1] &= ~m_freeVoices[1];
    // A copy taken before the sections below work on the mask; the lead-in is carried for exactly
    // these voices.
    const std::uint64_t rendered[2] = {m_renderMask[0], m_renderMask[1]};
    m_renderedNone = (rendered[0] | rendered[1]) == 0;

    if (m_carry > 0)
        m_pOscillators->refreshCarriedInput(m_renderMask);
    // No tick to render: the oscillators do not run, and each marked voice repeats its last filter
    // word instead.
    if (m_blockTicks > 0)
    {
        m_pOscillators->process(m_renderMask, m_oscillatorSettings.waveChanges, m_oscillatorSettings.waveChangeCount,
                                m_oscillatorSettings.phaseReset);
    }
    else
    {
        for (int v = 0; v < kVoices; ++v)
            if (isSet(m_renderMask, v))
                m_voiceStates[v].repeatFilterWord();
    }
    m_pMixer->process(static_cast<int>(samples), static_cast<int>(m_carry), m_renderMask);
    m_filterBank.process(m_renderMask, m_carry, samples);
    const bool sounding = (m_renderMask[0] | m_renderMask[1]) != 0;
    skipFloorVoices();
    // Pink noise runs through one filter for all voices, voice after voice:
    // a voice left out would change the others'.
    const bool floorRests = m_oscillatorSettings.wave[2] != kThirdSourcePink;
    // The amplifier bank runs last and writes the mix from the voice buffers the earlier sections
    // filled.
    m_ampBank.process(cues[0], mix, frames, m_renderMask, groupMasks, groupLevels, m_carry, floorRests);

    // After subtracting the block, a negative carry means the ticks rendered ran past its end.
    // Adding the ticks' length leaves exactly the samples beyond the block, which carryLeadIn
    // keeps for the next one.
    m_carry -= samples;
    if (m_carry < 0)
    {
        m_carry += kTickSamples * static_cast<std::int64_t>(m_blockTicks);
        carryLeadIn(rendered);
    }
    WaveMipMap& waves = m_pOscillators->waveMipMap();
    // At most one rebuild step per block, so a pending rebuild is spread over several blocks.
    if (waves.rebuildPending())
        waves.rebuildStep();
    // The cue pointers are valid only within this call.
    m_pControlCue = nullptr;
    m_pNoteCue = nullptr;
    // Idle groups tick every tick for nothing: they sleep until an event
    // reaches them and then catch up in one step.
    if (!m_resting && !sounding && m_renderedNone && m_restAllowed.load(std::memory_order_relaxed) && groupsMayRest())
        beginRest();
    return sounding;
}

// True only when a block size is in force, nothing was rendered or is marked, no filter glide or
// wave rebuild is pending, and the first envelope's hold pedal is up. Each global LFO must also be
// skippable, and every group at rest.
bool Voice::isAtRest() const
{
    if (m_blockSize <= 0 || !m_renderedNone || (m_renderMask[0] | m_renderMask[1]) != 0 || m_filterGlideActive != 0 ||
        m_envelopeParameters[0].hold2 || m_pOscillators->waveMipMap().rebuildPending())
        return false;
    for (int i = 0; i < 2; ++i)
    {
        // Locked to the clock, an LFO has its rate bent every block.
        const std::int32_t mode = m_lfoParameters[i].syncMode;
        if (mode == 4 || mode == 6 || !m_globalLfos[i].canSkip())
            return false;
    }
    return groupsMayRest();
}

// All voices of an oscillator step their pulse-width phase by the same amount, so voices with
// equal phases stay equal. Each distinct phase is stored once, and each voice remembers the slot
// holding its own.
void Voice::beginRest()
{
    m_resting = true;
    for (int i = 0; i < 2; ++i)
    {
        m_restPwmStep[i] = VoiceState::pwmPhaseStep(m_oscillatorSettings, i);
        m_restPwmCount[i] = 0;
    }
    for (const NoteControl& group : m_noteControls)
    {
        for (int v = 0; v < group.voiceCount(); ++v)
        {
            const VoiceState& voice = group.voice(v);
            for (int i = 0; i < 2; ++i)
            {
                const float phase = voice.pwmPhase(i);
                int place = 0;
                // A linear search over the slots already found; a phase seen before reuses its
                // slot.
                while (place < m_restPwmCount[i] && m_restPwmPhases[i][place] != phase)
                    ++place;
                if (place == m_restPwmCount[i])
                    m_restPwmPhases[i][m_restPwmCount[i]++] = phase;
                m_restPwmIndex[voice.index()][i] = static_cast<std::uint8_t>(place);
            }
        }
    }
}

// Counts the tick for the groups and steps each distinct pulse-width phase once, wrapping at 2.
void Voice::restTick()
{
    ++m_restTicks;
    for (int i = 0; i < 2; ++i)
    {
        const float step = m_restPwmStep[i];
        float* const phases = m_restPwmPhases[i];
        for (int p = 0; p < m_restPwmCount[i]; ++p)
        {
            // As VoiceState::tick steps them.
            phases[p] += step;
            if (phases[p] >= 2.0f)
                phases[p] -= 2.0f;
        }
    }
}

// Stands in for process while the engine rests: ticks are counted exactly as process would count
// them, and the carry is advanced the same way, but nothing is rendered.
void Voice::rest(int frames)
{
    if (!m_resting)
        beginRest();
    const std::int64_t ticks = std::max<std::int64_t>((frames - m_carry / 2 + kTickFrames - 1) / kTickFrames, 0);
    // Global LFOs keep their own count, because they also tick during blocks in which only the
    // groups rest.
    m_restLfoTicks += ticks;
    for (std::int64_t k = 0; k < ticks; ++k)
        restTick();
    m_carry -= 2 * static_cast<std::int64_t>(frames);
    if (m_carry < 0)
        m_carry += kTickSamples * ticks;
}

// Ends a rest taken through rest: the oscillator settings take one immediate tick, the global LFOs
// jump over the skipped ticks, and the groups then catch up.
void Voice::wake()
{
    const std::int64_t ticks = m_restLfoTicks;
    m_restLfoTicks = 0;
    if (ticks > 0)
    {
        // In the order of a tick: the global LFOs lead the voices that
        // follow them. Nothing sounded: the levels take their values at once.
        m_oscillatorSettings.tick(true);
        m_globalLfos[0].skip(ticks);
        m_globalLfos[1].skip(ticks);
    }
    wakeGroups();
}

// Both counters are cleared even when nothing is skipped, so ticks from one rest are never applied
// twice.
void Voice::wakeGroups()
{
    const std::int64_t ticks = m_restTicks;
    const bool resting = m_resting;
    m_restTicks = 0;
    m_resting = false;
    if (!resting || ticks <= 0)
        return;
    for (NoteControl& group : m_noteControls)
    {
        // The group first advances what it skips (LFO phases and intro ramps); each voice then
        // takes back its pulse-width phase from the slot beginRest gave it.
        group.skip(ticks);
        for (int v = 0; v < group.voiceCount(); ++v)
        {
            VoiceState& voice = group.voice(v);
            for (int i = 0; i < 2; ++i)
                voice.setPwmPhase(i, m_restPwmPhases[i][m_restPwmIndex[voice.index()][i]]);
        }
    }
}

bool Voice::groupsMayRest() const
{
    for (const NoteControl& group : m_noteControls)
        if (!group.isAtRest())
            return false;
    return true;
}

// Tells whether an event must wake the groups before it is applied. Only the two LFO clock codes
// can leave them asleep, and only for LFO 0 or 1.
bool Voice::reachesGroups(const VoiceEvent& event) const
{
    if (event.code != EventCode::LfoSyncNextTick && event.code != EventCode::LfoSyncPeriod)
        return true;
    const std::int64_t lfo = event.value >> 24;
    if (lfo < 0 || lfo > 1)
        return true;
    // The clock grid's next tick only steers the global LFOs, whose phase
    // the voices copy in the modes that follow them.
    const LfoParameters& parameters = m_lfoParameters[lfo];
    if (event.code == EventCode::LfoSyncNextTick || Lfo::followsMaster(parameters.syncMode))
        return false;
    // Elsewhere a period may set the rate the voices step by: applied to a
    // copy first, it tells whether it does.
    LfoParameters probe = parameters;
    Lfo probeLfo;
    probeLfo.bind(&probe);
    probeLfo.setClockPeriod(event.value & 0xFFFFFF, event.time);
    // The copy is discarded: the groups are woken only when the new period changes the LFO's
    // increment.
    return probe.increment != parameters.increment;
}

void Voice::skipFloorVoices()
{
    // Held at the floor, a voice is not rendered, but its phases and noise
    // move on, so that it sounds the same when it rises again.
    const std::uint64_t* floor = m_ampBank.floorVoices();
    // Nothing to skip without ticks or without voices at the floor; voices that were rendered have
    // already moved.
    if (m_blockTicks <= 0 || (floor[0] | floor[1]) == 0)
        return;
    for (int v = 0; v < kVoices; ++v)
        if (isSet(floor, v) && !isSet(m_renderMask, v))
            m_pOscillators->skipVoice(v, m_blockTicks);
}

// The carried samples are written just before each buffer's start, where the next block's
// rendering begins.
void Voice::carryLeadIn(const std::uint64_t* rendered)
{
    // The samples rendered past the block's end become the lead-in of the
    // next block; a voice not rendered gets a silent one.
    const std::size_t count = static_cast<std::size_t>(m_carry);
    if (count == 0)
        return; // blocks of whole ticks carry nothing
    // end is the count of samples rendered into the buffers; the last count of them lie past the
    // block.
    const std::size_t end = static_cast<std::size_t>(kTickSamples) * static_cast<std::size_t>(m_blockTicks);
    for (int v = 0; v < kVoices; ++v)
    {
        float* const buffers[3] = {m_buffers[v].osc1Audio, m_buffers[v].osc2Audio, m_buffers[v].thirdSourceAudio};
        for (float* buffer : buffers)
        {
            if (isSet(rendered, v))
                std::memmove(buffer - count, buffer + end - count, count * sizeof(float));
            else
                std::fill(buffer - count, buffer, 0.0f);
        }
    }
}

// A negative time marks an empty cue, so an exhausted cue is never due.
bool Voice::due(const VoiceEvent& event, int tick) const
{
    return event.time >= 0 && event.time - m_tickOffset <= tick;
}

// Runs the block's ticks in a fixed order: control events, note events, filter glide, oscillator
// settings, global LFOs, then the groups, so each tick sees the events due by it. Bit g of
// idleGroups asks group g for a quick tick.
void Voice::processControlBlocks(std::int64_t idleGroups)
{
    m_oscillatorSettings.clearWaveChanges();
    m_filterBank.resetSegmentList();
    m_controlEvent = m_pControlCue->pop();
    m_noteEvent = m_pNoteCue->pop();
    // Clock periods only last for the block in which they arrive.
    m_lfoParameters[0].clockPeriod = 0;
    m_lfoParameters[1].clockPeriod = 0;

    // A group that takes a note in this block ticks in full from its start.
    constexpr std::int64_t kAllGroups = (std::int64_t(1) << kGroups) - 1;
    // While some group is not idle, the sleepers catch up before the first tick, so all groups
    // tick together.
    if (m_resting && (idleGroups & kAllGroups) != kAllGroups)
        wakeGroups();

    const int ticks = m_blockTicks;
    for (int k = 0; k < ticks; ++k)
    {
        processModEvents(k);
        processNoteEvents(k);
        filterGlideTick();
        // After a block in which nothing sounded, a level may jump.
        m_oscillatorSettings.tick(m_renderedNone);
        m_globalLfos[0].tick();
        m_globalLfos[1].tick();
        // While resting, the groups do not tick; only their tick count and the pulse-width phases
        // move.
        if (m_resting)
            restTick();
        else
            for (int g = 0; g < kGroups; ++g)
                m_noteControls[g].tick(k, ((idleGroups >> g) & 1) != 0);
    }
    // Both lists are closed at the block's tick count, so they cover every tick just run.
    m_filterBank.closeSegmentList(static_cast<std::uint32_t>(ticks));
    m_oscillatorSettings.closeWaveChanges(ticks);

    // Whatever is left lies beyond the block's last tick: it is applied now,
    // in the block in which it was popped.
    while (m_controlEvent.time >= 0 || m_noteEvent.time >= 0)
    {
        if (m_controlEvent.time >= 0)
        {
            applyControlEvent(m_controlEvent, ticks);
            m_controlEvent = m_pControlCue->pop();
        }
        if (m_noteEvent.time >= 0)
        {
            applyNoteEvent(m_noteEvent);
            m_noteEvent = m_pNoteCue->pop();
        }
    }
    // Nothing reads the tables before the oscillators render the block: a
    // patch's 48 harmonic levels rebuild each wave once, not once apiece.
    reselectEditedWaves();
    // A settle lasts until the end of the first block after it, so targets set during that block
    // jump instead of gliding.
    m_filterSettling = false;
}

void Voice::processModEvents(int tick)
{
    while (due(m_controlEvent, tick))
    {
        applyControlEvent(m_controlEvent, tick);
        m_controlEvent = m_pControlCue->pop();
    }
}

void Voice::processNoteEvents(int tick)
{
    while (due(m_noteEvent, tick))
    {
        applyNoteEvent(m_noteEvent);
        m_noteEvent = m_pNoteCue->pop();
    }
}

// Any note event wakes the groups, because every group sees it.
void Voice::applyNoteEvent(const VoiceEvent& event)
{
    if (m_resting)
        wakeGroups();
    if (event.code == EventCode::Hold2Pedal)
    {
        for (ModEnvelopeParameters& parameters : m_envelopeParameters)
        {
            // The pedal acts on both envelopes at once: down, they release with the hold-2 scale;
            // up, with 1.
            parameters.hold2 = event.value > 0;
            parameters.releaseScale = parameters.hold2 ? parameters.hold2Scale : 1.0f;
        }
    }
    for (NoteControl& group : m_noteControls)
        group.processEvent(event);
}

// 0 = cutoff, 1 = resonance; anything else reads the separation.
std::int64_t Voice::filterValue(int which) const
{
    const FilterBank::Settings& settings = m_filterBank.settings();
    return which == kGlideCutoff      ? settings.frequency
           : which == kGlideResonance ? settings.resonance
                                      : settings.separation;
}

// Narrows to each field's own width; callers clamp the values first.
void Voice::setFilterValue(int which, std::int64_t value)
{
    FilterBank::Settings& settings = m_filterBank.settings();
    if (which == kGlideCutoff)
        settings.frequency = static_cast<std::uint8_t>(value);
    else if (which == kGlideResonance)
        settings.resonance = static_cast<std::uint8_t>(value);
    else
        settings.separation = static_cast<std::int16_t>(value);
}

// Every gliding value jumps to its target, and no glide stays active.
void Voice::settleFilter()
{
    for (int which = kGlideCutoff; which <= kGlideSeparation; ++which)
    {
        if (m_filterGlideActive & (1u << which))
            setFilterValue(which, m_filterTarget[which]);
        m_filterStep[which] = 0;
    }
    m_filterGlideActive = 0;
    m_filterSettling = true;
}

// While settling, the value is set at once and then equals the target, so no glide starts.
// Otherwise the glide moves one unit at a time toward the target.
void Voice::setFilterTarget(int which, std::int64_t target)
{
    m_filterTarget[which] = target;
    if (m_filterSettling || m_programSettling)
        setFilterValue(which, target);
    const std::int64_t current = filterValue(which);
    if (target == current)
    {
        m_filterStep[which] = 0;
        m_filterGlideActive &= ~(1u << which);
    }
    else
    {
        m_filterStep[which] = target > current ? 1 : -1;
        m_filterGlideActive |= 1u << which;
    }
}

// One unit per move: a cutoff gliding from 100 to 110 moves at counter values 0, 4, ... 36. The
// counter is shared by all three values and runs on across glides, so the first move can wait up
// to three ticks.
void Voice::filterGlideTick()
{
    if (m_filterGlideActive == 0)
        return;
    FilterBank::Settings& settings = m_filterBank.settings();
    auto move = [&](int which, auto& field) {
        if ((m_filterGlideActive & (1u << which)) == 0)
            return;
        // The step is added in the field's own type, and the glide ends the moment the field
        // equals its target.
        field = static_cast<std::remove_reference_t<decltype(field)>>(field + m_filterStep[which]);
        if (field == m_filterTarget[which])
        {
            m_filterStep[which] = 0;
            m_filterGlideActive &= ~(1u << which);
        }
    };
    // The cutoff moves every fourth tick, resonance and separation every
    // second: a change while the engine plays sweeps rather than jumps.
    if (m_filterGlideCounter % 4 == 0)
        move(kGlideCutoff, settings.frequency);
    if (m_filterGlideCounter % 2 == 0)
    {
        move(kGlideResonance, settings.resonance);
        move(kGlideSeparation, settings.separation);
    }
    ++m_filterGlideCounter;
}

// The low 16 bits hold the signed bend and bits 16..19 the channel. With the default range of 512
// and a bend of 8192, the target is 8192 * 512 >> 6 = 65536.
void Voice::applyPitchBend(std::int64_t value)
{
    const auto bend = static_cast<std::int64_t>(static_cast<std::int16_t>(value & 0xFFFF));
    const std::int64_t sent = (bend * m_bendRange) >> 6;
    if (m_controlSettings.bendToAll)
    {
        for (int c = 0; c < kGroups; ++c)
        {
            // The raw bend is kept per channel, so a later change of range can rescale it.
            m_bends[c] = bend;
            m_noteControls[c].setBendTarget(sent);
        }
        return;
    }
    const int channel = static_cast<int>((value >> 16) & 15);
    m_bends[channel] = bend;
    m_noteControls[channel].setBendTarget(sent);
}

// Only stores the level and marks its wave as edited; reselectEditedWaves rebuilds tables after
// the block's events.
void Voice::applyHarmonicLevel(std::int64_t code, std::int64_t value)
{
    const int index = static_cast<int>(code - Param::W1Fund);
    const int wave = index / kHarmonicCount;
    const int harmonic = index % kHarmonicCount;
    WaveMipMap& waves = m_pOscillators->waveMipMap();
    waves.userWave(wave).harmonics().setLevel(harmonic, static_cast<unsigned char>(std::clamp<std::int64_t>(value, 0, 255)));
    m_editedUserWaves |= 1u << wave;
}

void Voice::reselectEditedWaves()
{
    if (m_editedUserWaves == 0)
        return;
    // Only an oscillator whose tables hold an edited wave is rebuilt; the
    // others take the new levels when they next select it.
    WaveMipMap& waves = m_pOscillators->waveMipMap();
    for (int oscillator = 0; oscillator < 2; ++oscillator)
    {
        // A current wave outside the two user waves gives a value outside 0..1 and is skipped.
        const int userWave = waves.currentWave(oscillator) - kWaveUser1;
        if (userWave >= 0 && userWave < 2 && (m_editedUserWaves & (1u << userWave)) != 0)
            waves.select(oscillator, -1);
    }
    m_editedUserWaves = 0;
}

// tick is the loop tick at which the event applies, or the block's tick count for events past the
// block.
void Voice::applyControlEvent(const VoiceEvent& event, int tick)
{
    if (m_resting && reachesGroups(event))
        wakeGroups();
    const std::int64_t code = event.code;
    const std::int64_t value = event.value;
    if (code >= Param::W1Fund && code <= kLastHarmonicLevel)
    {
        applyHarmonicLevel(code, value);
        return;
    }
    // Each parameter belongs to one group of settings, which scales it.
    const float v = engineValueAsFloat(value);
    // Handlers are asked in this order, and the first to claim the code ends the search; codes no
    // handler claims fall through to the switch.
    if (applyFilterParameter(code, value, v, tick) || applyEnvelopeParameter(code, value, v) ||
        m_oscillatorSettings.applyParameter(code, value, v, tick) ||
        m_controlSettings.applyParameter(code, value, v, m_sampleRate) || m_auxSettings.applyParameter(code, value, v))
        return;

    switch (code)
    {
    case EventCode::ProgramLoad:
        // A new program's filter stands where it sets it from the first
        // sample it plays.
        m_programSettling = value != 0;
        if (m_programSettling)
            settleFilter();
        break;
    case Param::BendAmount:
        // The parameter counts semitones; the range is kept in 256ths, and each channel's stored
        // bend is rescaled to it at once.
        m_bendRange = value * kBendRangeUnitsPerSemitone;
        for (int c = 0; c < kGroups; ++c)
            m_noteControls[c].setBendTarget((m_bendRange * m_bends[c]) >> kBendTargetShift);
        break;
    case Param::LFO1Waveform:
    case Param::LFO1Rate:
    case Param::LFO1Intro:
    case Param::LFO1Sync:
    case Param::LFO2Waveform:
    case Param::LFO2Rate:
    case Param::LFO2Intro:
    case Param::LFO2Sync:
    {
        // Relies on the eight codes lying consecutively from LFO1Waveform: relative / 4 picks the
        // LFO, relative % 4 the parameter.
        const std::int64_t relative = code - Param::LFO1Waveform;
        m_globalLfos[relative / kLfoCodes].setParameter(static_cast<int>(relative % kLfoCodes), event.time, value);
        break;
    }
    case EventCode::PitchBend:
        applyPitchBend(value);
        break;
    case EventCode::LfoSyncNextTick:
    case EventCode::LfoSyncPeriod:
    {
        // The LFO number rides in the top byte; anything but 0 or 1 is not
        // ours to apply.
        const std::int64_t lfo = value >> 24;
        if (lfo < 0 || lfo > 1)
            break;
        // The low 24 bits carry the tick count or period.
        const std::int64_t ticks = value & 0xFFFFFF;
        if (code == EventCode::LfoSyncNextTick)
            m_globalLfos[lfo].setNextClockTick(ticks);
        else
            m_globalLfos[lfo].setClockPeriod(ticks, event.time);
        break;
    }
    default:
        break;
    }
}

bool Voice::applyFilterParameter(std::int64_t code, std::int64_t value, float v, int tick)
{
    using namespace ParameterScaling;
    FilterBank::Settings& filter = m_filterBank.settings();
    switch (code)
    {
    case Param::FilterType:
        // The change is placed at the tick it arrived on, within the block's segment list.
        m_filterBank.setFilterType(value, static_cast<std::uint32_t>(tick));
        return true;
    case Param::FilterQ:
        // Normalised values scale to 0..255; 0.5 gives about 128.
        setFilterTarget(kGlideResonance, std::clamp<std::int64_t>(nearest(v * kFilterTargetTop), 0, 255));
        return true;
    case Param::FilterFreq:
        setFilterTarget(kGlideCutoff, std::clamp<std::int64_t>(nearest(v * kFilterTargetTop), 0, 255));
        return true;
    case Param::FilterSep:
        // The separation's semitones map so that 24 gives 255, and a negative separation a
        // negative target.
        setFilterTarget(kGlideSeparation, clampToInt16(nearest(v / kSeparationRange * kFilterTargetTop)));
        return true;
    case Param::KbdPitchToFilter:
        // One unit of tracking is 256.
        filter.keyTracking = clampToInt16(nearest(v * kKeyTrackingUnity));
        return true;
    case Param::EnvToFilter:
        filter.envelopeAmount = clampToInt16(nearest(v * kPercentToAmount));
        return true;
    case Param::FilterEnvSource:
        filter.envelopeSource = clampToInt16(value);
        return true;
    case Param::ModToFilter:
        filter.controllerAmount = clampToInt16(nearest(v * kPercentToAmount));
        return true;
    case Param::LFOtoFilter:
        filter.lfoAmount = clampToInt16(nearest(v * kPercentToAmount));
        return true;
    case Param::LFOtoFilterSource:
        filter.lfoMix = clampToInt16(lfoMixStep(value));
        return true;
    default:
        return false;
    }
}

// The first envelope is the amplifier's and the second the filter's; times become per-tick steps
// at the current host rate.
bool Voice::applyEnvelopeParameter(std::int64_t code, std::int64_t value, float v)
{
    using namespace ParameterScaling;
    const float rate = m_sampleRate;
    ModEnvelopeParameters& env1 = m_envelopeParameters[0];
    ModEnvelopeParameters& env2 = m_envelopeParameters[1];
    switch (code)
    {
    case Param::Function:
        // Both envelopes share one retrigger setting.
        env1.retrigger = env2.retrigger = value > 0;
        return true;
    case Param::KbdVelToAttack:
        // Zero, negative or non-finite values leave the factor as it was; a value of 1 gives a
        // factor of 0.
        if (v > 0.0f && std::isfinite(v))
            env1.velocityAttackFactor = env2.velocityAttackFactor = std::log(1.0f / v) / kUnityVelocity;
        return true;
    case Param::KbdVelToRelease:
        if (v > 0.0f && std::isfinite(v))
            env1.velocityReleaseFactor = env2.velocityReleaseFactor = std::log(1.0f / v) / kUnityVelocity;
        return true;
    case Param::AmpAttack:
        env1.attackStep = envelopeStep(v, rate);
        return true;
    case Param::AmpDecay:
        env1.decayStep = envelopeStep(v, rate);
        return true;
    case Param::AmpSustain:
        env1.sustain = clampLevel(nearest(v * kSustainTop));
        return true;
    case Param::AmpRelease:
        env1.releaseStep = envelopeStep(v, rate);
        return true;
    case Param::FilterAttack:
        env2.attackStep = envelopeStep(v, rate);
        return true;
    case Param::FilterDecay:
        env2.decayStep = envelopeStep(v, rate);
        return true;
    case Param::FilterSustain:
        // 100 % would lie one step above the envelope's top, and the decay
        // would then end the note's envelope while the key is held.
        env2.sustain = clampLevel(nearest(v * kSustainPercentStep));
        return true;
    case Param::FilterRelease:
        env2.releaseStep = envelopeStep(v, rate);
        return true;
    case Param::FilterDelay:
        // Seconds at the engine's rate, rounded to the nearest of its ticks.
        env2.delay = std::max<std::int64_t>(
            truncate(2.0 * v * rate + (kEngineTickSamples / 2 - 1)) / kEngineTickSamples, 0);
        return true;
    default:
        return false;
    }
}
