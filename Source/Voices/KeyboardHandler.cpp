/*
 * Turns the keyboard input lane into note, gate, pressure and controller events posted on the
 * note-control and amplifier lanes, one block at a time through processBlock, which stores that
 * block's lanes, group masks and levels for the later calls. Each channel keeps a list of keys
 * held down and a list of notes sounding. Notes map to voice groups: in poly mode the group is
 * picked by stage and level, in mono and duo modes it is the channel. Sustain, sostenuto and hold
 * defer note-offs, the arpeggiator picks notes from the sound lists on clock gate-ons, and chord
 * memory turns one key into a stored, transposed chord shared with the patch under its spin lock.
 */
#include "Source/Voices/KeyboardHandler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Source/Voices/ChordLists.h"
#include "Source/Voices/EventCodes.h"
#include "Source/editorport/EditorPort.h"
#include "Source/editorport/EditorTags.h"
#include "Source/parameters/ParameterIndices.h"
#include "Source/queues/QueueLanes.h"

using Note = KeyboardDescriptor::Note;

namespace
{
// Lanes of the cue array handed to processBlock: posts go to the amplifier and note-control lanes,
// and input is read from the keyboard lane.
constexpr int kAmpCue = ControlQueue::kAmp;
constexpr int kKeyboardCue = ControlQueue::kKeyboard;
constexpr int kNoteCue = ControlQueue::kNoteControl;

// Every group bit above the low 16 value bits.
constexpr std::int64_t kAllGroupsMask = ~std::int64_t{0xFFFF};
// Velocity of gates the handler closes or opens on its own.
constexpr int kDefaultVelocity = 64;
// Soft-pedal scale that changes nothing: velocities are multiplied by the scale and shifted right
// by 8, so 256 gives back the input.
constexpr int kNoSoftening = 256;

// Sostenuto map marks: kCaptured for a key that was down when the pedal went down, with kReleased
// or-ed in once that key is let go while the pedal still holds it.
constexpr std::uint8_t kCaptured = 64;
constexpr std::uint8_t kReleased = 128;

// Amplifier and note-control trigger modes for each Triggering value: 0
// single, 1 multiple, 2 from the clock.
constexpr int kTriggerModes[][2] = {{0, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}};
// Trigger mode of a clock-driven envelope. Modes below it gate with the notes; this one gates only
// on clock gate-on and gate-off.
constexpr int kClockTrigger = 2;

constexpr int kNumFunctions = 6;
// Entries 0 and 1 are the mono and duo functions, which use one group per channel; the others give
// the number of poly groups.
constexpr int kPolyphonyOfFunction[kNumFunctions] = {1, 1, 4, 8, 12, 16};
// Voices per group of the mono function, by the stored function.
constexpr int kMonoVoicesOfFunction[kNumFunctions] = {1, 2, 4, 8, 12, 16};

// Parameter codes the handler reads.
enum ParameterCode : std::int64_t
{
    // Each value is a whole control code, as handled by handlePlayingSetting.
    kTriggering = Param::Triggering,
    kFunction = Param::Function,
    kArpeggio = Param::Arpeggio,
    kArpeggioOctDir = Param::ArpeggioOctDir,
    kArpeggioOctM1 = Param::ArpeggioOctM1,
    kArpeggioOctP1 = Param::ArpeggioOctP1,
    kArpeggioOctP2 = Param::ArpeggioOctP2,
    kArpeggioOrder = Param::ArpeggioOrder,
    kKeyboardHold = Param::KeyboardHold,
    kChordMemory = Param::ChordMemory,
    kUnisonMode = Param::UnisonMode,
};

// Keeps the sign, because note-offs arrive as negative velocities: -200 becomes -127 and 200
// becomes 127.
int clampVelocity(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -127, 127));
}

// Seven-bit field for posted values. A negative release velocity would become 0 here, so callers
// negate it first.
int byteOf(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 127));
}

// Bit of one group. Callers shift it by EventCode::kGroupMaskShift before it goes into a posted
// value.
std::int64_t groupBit(int group)
{
    return std::int64_t{1} << group;
}

// The notes of a list in its order; the list may change while they are used.
int collectNotes(const KeyboardDescriptor& list, Note (&notes)[KeyboardHandler::kNumNotes])
{
    // The notes are copied so that playNote may add or remove notes of the list while the caller
    // walks the copy. The walk ends when getNext reports the end (it would wrap to the first note)
    // or when the array is full, so at most kNumNotes come back; an empty list gives 0.
    int count = 0;
    bool more = list.getFirst(notes[0]);
    while (more && count < KeyboardHandler::kNumNotes)
    {
        const int note = notes[count].note;
        ++count;
        // Stops before getNext would write past the end of the array.
        if (count == KeyboardHandler::kNumNotes)
            break;
        more = list.getNext(note, notes[count]);
    }
    return count;
}
} // namespace

KeyboardHandler::KeyboardHandler()
{
    // The voice arrays are filled before reset, because reset releases every group and reads them.
    std::fill(std::begin(m_firstNote), std::end(m_firstNote), -1);
    std::fill(std::begin(m_secondNote), std::end(m_secondNote), -1);
    reset();
}

// Releases every group before the other state is cleared, so the key lights of sounding notes are
// switched off.
void KeyboardHandler::reset()
{
    for (int group = 0; group < kNumGroups; ++group)
        releaseGroup(group, kBothVoices);
    std::fill(std::begin(m_noteGroup), std::end(m_noteGroup), -1);
    std::fill(std::begin(m_firstKey), std::end(m_firstKey), -1);
    std::fill(std::begin(m_secondKey), std::end(m_secondKey), -1);
    std::fill(std::begin(m_lastNote), std::end(m_lastNote), -1);
    m_activeGroups = 0;
    m_keyList.clear();
    m_soundList.clear();
    for (int channel = 0; channel < kNumChannels; ++channel)
    {
        m_chordRoot[channel] = -1;
        m_chordTransposition[channel] = 0;
        m_chordOrder[channel] = KeyboardDescriptor::kPlayOrder;
    }
    // Both pedal maps are flat kNumChannels-by-kNumNotes byte arrays, cleared in one pass.
    std::fill(&m_sustainMap[0][0], &m_sustainMap[0][0] + kNumChannels * kNumNotes, 0);
    std::fill(&m_sostenutoMap[0][0], &m_sostenutoMap[0][0] + kNumChannels * kNumNotes, 0);
    m_sustain = false;
    m_sostenuto = false;
    m_legato = 0;
    m_softScale = kNoSoftening;
    m_polyphony = 2;
    m_arpeggiator.reset();
    m_gatedGroups = 0;
    m_postsLost = false;
}

void KeyboardHandler::setDamperScale(float scale)
{
    // A NaN would pass through the clamp, so it leaves the stored scale as it was.
    if (std::isnan(scale))
        return;
    scale = std::clamp(scale, 0.0f, 1.0f);
    // Fixed point with 256 as 1.0, rounded to nearest: 0.5 gives 128 and 1.0 gives 256 (no
    // softening). A scale of 0 leaves every soft-pedal note-on at velocity 1.
    m_damperScale.store(static_cast<int>(scale * 256.0f + 0.5f), std::memory_order_relaxed);
}

// Runs once per block. A null argument returns 0 and keeps the pointers from the last block. The
// return value holds the groups whose amplifier gate was opened during this block, as gathered by
// gateOnAmp.
std::int64_t KeyboardHandler::processBlock(ControlCue<VoiceEvent>* cues, std::int64_t* groupMasks,
                                           const float* levels, std::int64_t blockOffset)
{
    if (!cues || !groupMasks || !levels)
        return 0;
    m_pCues = cues;
    m_pGroupMasks = groupMasks;
    m_pLevels = levels;
    m_blockOffset = blockOffset;
    // Groups that went idle while they still had a note are not free.
    groupMasks[kTakenMask] |= m_activeGroups & groupMasks[0];
    // Taken out of the idle mask so that pickGroup does not hand them to a new note.
    groupMasks[0] &= ~m_activeGroups;
    m_gatedGroups = 0;
    // Retries a publish that could not take the patch lock in an earlier block.
    publishChords(false);
    // Posts lost in the last block are made up for first, at block start.
    if (m_postsLost)
        gateOffIdleGroups();
    ControlCue<VoiceEvent>& input = cues[kKeyboardCue];
    // What a flood of keyboard events sets off would not fit into one block:
    // the rest of the input waits for the next block rather than be lost.
    while (roomToPost())
    {
        const VoiceEvent event = input.pop();
        // A negative time means the input lane has nothing left.
        if (event.time < 0)
            break;
        // Amplifier posts carry this event time; note-control posts use tick().
        m_time = event.time;
        handleEvent(event);
    }
    return m_gatedGroups;
}

bool KeyboardHandler::isAtRest() const
{
    // True only when nothing can change the output without new input: no active group, no running
    // arpeggio, no lost posts or unpublished chords, every pedal up and no softening.
    return m_activeGroups == 0 && arpeggiatorAtRest() && !m_postsLost && !m_chordsUnpublished && !m_sustain &&
           !m_sostenuto && m_legato == 0 && m_softScale == kNoSoftening;
}

bool KeyboardHandler::arpeggiatorAtRest() const
{
    // With no note on any channel, the clock's steps only stop what has
    // stopped already.
    if (!m_arpeggiator.isOn())
        return true;
    for (int channel = 0; channel < kNumChannels; ++channel)
        if (!m_soundList[channel].isEmpty() || !m_arpeggiator.isStopped(channel))
            return false;
    return true;
}

bool KeyboardHandler::roomToPost() const
{
    // Each output lane may hold at most its capacity minus kPostsPerEvent, so one more event fits
    // as long as it posts no more than kPostsPerEvent events to a lane.
    constexpr std::uint32_t kMostWaiting = ControlCue<VoiceEvent>::kLaneCapacity - kPostsPerEvent;
    return m_pCues[kNoteCue].pending(ControlLane::kBlockStart) <= kMostWaiting &&
           m_pCues[kAmpCue].pending(ControlLane::kBlockStart) <= kMostWaiting;
}

// Gates the engine lost track of: every group without a note is gated off
// again, so that none keeps sounding.
void KeyboardHandler::gateOffIdleGroups()
{
    // Cleared first, because the gate-offs below may fail again and set it anew for the next
    // block.
    m_postsLost = false;
    // Time 0 puts these amplifier posts at the start of the block.
    m_time = 0;
    for (int group = 0; group < kNumGroups; ++group)
        if (!(m_activeGroups & groupBit(group)))
        {
            gateOffAmp(group, kDefaultVelocity);
            gateOffNotes(group, kDefaultVelocity);
        }
}

void KeyboardHandler::handleEvent(const VoiceEvent& event)
{
    if (event.code < 0)
        return;
    // Kind 0 carries a whole control code (a setting, pedal or engine event). Other kinds pack a
    // channel and a note into the code.
    const std::int64_t kind = EventCode::kindOf(event.code);
    if (kind == 0)
    {
        handleCode(event.code, event.value);
        return;
    }
    const int channel = static_cast<int>(EventCode::channelOf(event.code));
    const int note = static_cast<int>(EventCode::noteOf(event.code));
    // Events for channels beyond kNumChannels are dropped.
    if (channel >= kNumChannels)
        return;
    switch (kind)
    {
    case EventCode::kKindNote:
    {
        if (note >= kNumNotes)
            return;
        const int value = clampVelocity(event.value);
        // Soft-pedal scaling: with scale 128 a velocity of 100 becomes 50 and a release of -100
        // becomes -50. A value of 0 stays 0, and noteOff later reads it as a release at the key's
        // stored velocity.
        int velocity = (m_softScale * value) >> 8;
        // Softening never makes a note-on a note-off.
        if (value > 0)
            velocity = std::max(velocity, 1);
        noteEvent(channel, note, velocity);
        break;
    }
    case EventCode::kKindChannelPressure:
    case EventCode::kKindModWheel:
    case EventCode::kKindExpression:
        postController(kind, channel, event.value);
        break;
    case EventCode::kKindKeyPressure:
        if (note < kNumNotes)
            keyPressure(channel, note, event.value);
        break;
    default:
        break;
    }
}

void KeyboardHandler::handleCode(std::int64_t code, std::int64_t value)
{
    // Each handler returns false for codes it does not know, so the code passes on to the next; a
    // code none of them knows is dropped.
    if (!handlePlayingSetting(code, value) && !handlePedal(code, value))
        handleEngineEvent(code, value);
}

bool KeyboardHandler::handlePlayingSetting(std::int64_t code, std::int64_t value)
{
    switch (code)
    {
    case kTriggering:
        // A value outside the table keeps the current modes but still counts as handled.
        if (value >= 0 && value < static_cast<std::int64_t>(std::size(kTriggerModes)))
        {
            m_env1Trigger = kTriggerModes[value][0];
            m_env2Trigger = kTriggerModes[value][1];
        }
        return true;
    case kFunction:
        setVoiceFunction(value);
        return true;
    case kUnisonMode:
        m_unisonMode = value;
        // The function is applied again, because unison mode 1 forces mono.
        setVoiceFunction(m_function);
        return true;
    case kArpeggio:
        setArpeggio(value);
        return true;
    case kArpeggioOctDir:
        // Directions 0..3 are passed on as 1..4.
        m_arpeggiator.setOctaveDirection(static_cast<int>(std::clamp<std::int64_t>(value, 0, 3)) + 1);
        return true;
    case kArpeggioOctM1:
        m_arpeggiator.setOctaveEnabled(-1, value != 0);
        return true;
    case kArpeggioOctP1:
        m_arpeggiator.setOctaveEnabled(1, value != 0);
        return true;
    case kArpeggioOctP2:
        m_arpeggiator.setOctaveEnabled(2, value != 0);
        return true;
    case kArpeggioOrder:
        setOrder(value);
        return true;
    case kKeyboardHold:
        // Only 1 turns hold on; every other value turns it off. Chord memory below follows the
        // same rule.
        setHold(value == 1);
        return true;
    case kChordMemory:
        setChordMemory(value == 1);
        return true;
    default:
        return false;
    }
}

bool KeyboardHandler::handlePedal(std::int64_t code, std::int64_t value)
{
    switch (code)
    {
    case EventCode::SustainPedal:
        setSustain(value != 0);
        return true;
    case EventCode::PortamentoSwitch:
        post(kNoteCue, code, value, tick());
        return true;
    case EventCode::Sostenuto:
        setSostenuto(value != 0);
        return true;
    case EventCode::SoftPedal:
        // The damper scale is read when the pedal goes down, so a later setDamperScale takes
        // effect only at the next press.
        m_softScale = value != 0 ? m_damperScale.load(std::memory_order_relaxed) : kNoSoftening;
        return true;
    case EventCode::LegatoPedal:
        m_legato = value != 0 ? 1 : 0;
        return true;
    case EventCode::Hold2Pedal:
        // Hold2 goes to both lanes: at the event time for the amplifier and at tick() for note
        // control.
        post(kAmpCue, code, value, m_time);
        post(kNoteCue, code, value, tick());
        return true;
    default:
        return false;
    }
}

bool KeyboardHandler::handleEngineEvent(std::int64_t code, std::int64_t value)
{
    switch (code)
    {
    case EventCode::AllNotesOff:
    case EventCode::FadeVoices:
        allNotesOff();
        return true;
    case EventCode::ClockGateOn:
        clockGateOn();
        return true;
    case EventCode::ClockGateOff:
        clockGateOff();
        return true;
    case EventCode::ProgramLoad:
        // While a program loads, chord memory is switched off and setOrder leaves the chord lists
        // alone.
        m_programLoading = value != 0;
        if (m_programLoading)
            chordOff();
        return true;
    case EventCode::ProgramSwitched:
        takeOfferedChords();
        return true;
    default:
        return false;
    }
}

void KeyboardHandler::postController(std::int64_t kind, int channel, std::int64_t value)
{
    // Maps the event kind to its control code. Any kind other than channel pressure or mod wheel
    // is treated as expression.
    const std::int64_t code = kind == EventCode::kKindChannelPressure ? EventCode::ChannelPressure
                              : kind == EventCode::kKindModWheel       ? EventCode::ModWheel
                                                                       : EventCode::Expression;
    const int level = byteOf(value);
    // Poly mode sends the controller to every group. Mono and duo send it to the channel's group;
    // its bit is the same as groupBit(channel) shifted by kGroupMaskShift.
    const std::int64_t mask = m_keyboardMode == kPoly ? kAllGroupsMask : groupBit(EventCode::kGroupMaskShift + channel);
    post(kNoteCue, code, level | mask, tick());
    // Only the mod wheel is shown in the editor, scaled to 0..1 (127 gives 1.0), and only in poly
    // mode or for channel 0.
    if (code == EventCode::ModWheel && m_pEditor && (m_keyboardMode == kPoly || channel == 0))
        m_pEditor->postToGui(EditorLane::kAudio, EditorTag::kModWheel, static_cast<float>(level) / 127.0f);
}

void KeyboardHandler::keyPressure(int channel, int note, std::int64_t value)
{
    const int pressure = byteOf(value);
    // Pressure on the key that started the chord spreads to every chord note. Each note gets this
    // pressure plus its own stored pressure, held to 0..127.
    if (m_chordMemory && m_pChordLists && m_chordRoot[channel] == note)
    {
        const KeyboardDescriptor& chord = m_pChordLists[channel];
        Note first;
        if (chord.getFirst(first))
        {
            // Recomputed from the chord's first note, the same way playChord sets it.
            m_chordTransposition[channel] = note - first.note;
            Note notes[kNumNotes];
            const int count = collectNotes(chord, notes);
            for (int i = 0; i < count; ++i)
            {
                const int played = notes[i].note + m_chordTransposition[channel];
                // Chord notes moved outside 0..127 are skipped.
                if (played >= 0 && played < kNumNotes)
                    applyKeyPressure(channel, played, byteOf(pressure + notes[i].pressure));
            }
            return;
        }
    }
    applyKeyPressure(channel, note, pressure);
}

void KeyboardHandler::applyKeyPressure(int channel, int note, int pressure)
{
    m_keyList[channel].setPressure(note, pressure);
    m_soundList[channel].setPressure(note, pressure);
    // In poly mode the group comes from the note; in mono and duo it is the channel. Pressure is
    // posted only when the note is that group's first voice, so the key of a duo second voice gets
    // none.
    const int group = m_keyboardMode == kPoly ? m_noteGroup[note] : channel;
    if (group >= 0 && m_firstNote[group] == note)
        post(kNoteCue, EventCode::KeyPressure, groupBit(group) << EventCode::kGroupMaskShift | pressure, tick());
}

// --- Notes ------------------------------------------------------------------

void KeyboardHandler::noteEvent(int channel, int note, int velocity)
{
    // Chord memory acts only while the channel has a stored chord. A note-on with no chord
    // sounding, or on the root, plays the chord. While a chord sounds, a note-on or note-off of
    // another chord member is swallowed, and a note-off of the root releases the chord. Every
    // other note is played normally.
    if (m_chordMemory && m_pChordLists && !m_pChordLists[channel].isEmpty())
    {
        const int root = m_chordRoot[channel];
        if (velocity > 0)
        {
            if (root < 0 || note == root)
            {
                playChord(channel, note, velocity);
                return;
            }
            // With chord {60, 64, 67} played from key 62, the transposition is 2, so keys 64, 66
            // and 69 count as members.
            if (isChordMember(channel, note))
                return;
        }
        else if (root >= 0)
        {
            if (note == root)
            {
                releaseChord(channel, velocity);
                return;
            }
            if (isChordMember(channel, note))
                return;
        }
    }
    playNote(channel, note, velocity);
}

void KeyboardHandler::playNote(int channel, int note, int velocity)
{
    if (velocity > 0)
        noteOn(channel, note, velocity);
    else
        noteOff(channel, note, velocity);
}

void KeyboardHandler::noteOn(int channel, int note, int velocity)
{
    std::uint8_t& captured = m_sostenutoMap[channel][note];
    if (m_sostenuto && captured)
    {
        // The pedal still holds the note: the key is simply down again.
        captured &= ~kReleased;
        return;
    }
    // A key struck again is no longer waiting for the sustain pedal.
    m_sustainMap[channel][note] = 0;
    // With hold on, the first key after every key was let go starts a new phrase, which replaces
    // what hold kept sounding.
    if (m_keyList[channel].isEmpty() && m_hold)
        replacePhrase(channel);
    // The sound list keeps what hold sustains; the key list keeps only the keys that are down.
    m_soundList[channel].addNote(note, velocity, 0);
    m_keyList[channel].addNote(note, velocity, 0);
    // While an arpeggio runs on the channel, a new key only joins the sound list, and the
    // arpeggiator picks it on a later clock step.
    if (m_arpeggiator.isOn())
    {
        if (m_arpeggiator.isIdle(channel))
            startArpeggio(channel, note, velocity);
        return;
    }
    // The key passed is the note itself; only arpeggiated notes differ from their key.
    soundNote(channel, note, velocity, note);
}

void KeyboardHandler::soundNote(int channel, int note, int velocity, int key)
{
    switch (m_keyboardMode)
    {
    case kPoly:
        polyNoteOn(note, velocity);
        break;
    case kDuo:
        duoNoteOn(channel, note, velocity);
        break;
    default:
        monoNoteOn(channel, note, velocity, key);
        break;
    }
}

void KeyboardHandler::noteOff(int channel, int note, int velocity)
{
    KeyboardDescriptor& keys = m_keyList[channel];
    const bool wasHeld = keys.contains(note);
    // A release velocity of 0 takes the key's stored velocity, or 64 when there is none: a key
    // struck at 90 and released with 0 gives -90.
    if (velocity == 0)
    {
        const int stored = keys.velocityOf(note);
        velocity = -(stored > 0 ? stored : kDefaultVelocity);
    }
    if (wasHeld)
    {
        // Sustain parks the positive release velocity (1..127) and leaves the key in the key list;
        // setSustain replays the note-off when the pedal comes up.
        if (m_sustain)
        {
            m_sustainMap[channel][note] = static_cast<std::uint8_t>(std::clamp(-velocity, 1, 127));
            return;
        }
        // Only keys captured when sostenuto went down are held by it.
        if (m_sostenuto && m_sostenutoMap[channel][note])
        {
            m_sostenutoMap[channel][note] |= kReleased;
            return;
        }
    }
    keys.removeNote(note);
    // With hold on, the note stays in the sound list and keeps sounding.
    if (!m_hold && m_soundList[channel].contains(note))
    {
        m_soundList[channel].removeNote(note);
        // The channel's last sounding note ends its arpeggio.
        if (m_soundList[channel].isEmpty() && m_arpeggiator.isOn())
            stopArpeggio(channel, velocity);
    }
    switch (m_keyboardMode)
    {
    case kPoly:
        // A note without a group is not sounding in poly mode.
        if (m_noteGroup[note] < 0)
            break;
        // Releasing the key the arpeggio started from does not end the group; the arpeggio goes
        // back to its first step.
        if (m_arpeggiator.isOn() && note == m_arpeggiator.getSource(channel))
            m_arpeggiator.setFirstStep(channel);
        else
            polyNoteOff(note, velocity);
        break;
    case kDuo:
        duoNoteOff(channel, note, velocity, wasHeld);
        break;
    default:
        monoNoteOff(channel, note, velocity);
        break;
    }
}

void KeyboardHandler::replacePhrase(int channel)
{
    // Reached when hold is on and a key goes down with no other key held. Without an arpeggio,
    // poly mode silences every group and mono or duo the channel's group; then the arpeggio and
    // the sound list start over.
    if (!m_arpeggiator.isOn())
    {
        if (m_keyboardMode == kPoly)
            silenceGroups(0, -1);
        else if (sounds(channel))
        {
            silenceGroup(channel, kDefaultVelocity);
        }
    }
    m_arpeggiator.stop(channel);
    m_soundList[channel].clear();
    m_arpeggiator.setNewPhrase(channel);
}

void KeyboardHandler::polyNoteOn(int note, int velocity)
{
    int group = m_noteGroup[note];
    // A note that already owns a group below the polyphony starts again there, without an envelope
    // restart.
    if (group >= 0 && group < m_polyphony)
    {
        noteStart(group, kFirstVoice, note, velocity, 0, note);
        if (m_env1Trigger < kClockTrigger)
            gateOnAmp(group, velocity, false);
        if (m_env2Trigger < kClockTrigger)
            gateOnNotes(group, velocity, false);
        return;
    }
    // A group at or beyond the current polyphony, left from a larger function, is silenced before
    // the note moves on.
    if (group >= 0 && sounds(group))
        silenceGroup(group, kDefaultVelocity);
    group = pickGroup();
    noteStart(group, kFirstVoice, note, velocity, 0, note);
    // In multiple-trigger mode (1), a newly picked group also restarts its envelope.
    if (m_env1Trigger < kClockTrigger)
        gateOnAmp(group, velocity, m_env1Trigger == 1);
    if (m_env2Trigger < kClockTrigger)
        gateOnNotes(group, velocity, m_env2Trigger == 1);
}

void KeyboardHandler::polyNoteOff(int note, int velocity)
{
    const int group = m_noteGroup[note];
    // Hold without an arpeggio keeps poly notes sounding.
    if (group < 0 || (m_hold && !m_arpeggiator.isOn()))
        return;
    releaseGroup(group, kFirstVoice);
    // Release velocities arrive negative and are posted positive.
    gateOffAmp(group, -velocity);
    gateOffNotes(group, -velocity);
}

int KeyboardHandler::pickGroup() const
{
    // The groups below m_polyphony: a polyphony of 4 gives 0b1111.
    const std::int64_t usable = (std::int64_t{1} << m_polyphony) - 1;
    // Idle groups first, then releasing, sustaining and decaying ones; a
    // group still in its attack is never taken.
    for (int stage = 0; stage < 4; ++stage)
    {
        // Within one stage, a group with no first key beats every group that still holds one, and
        // among equals the lowest level wins.
        const std::int64_t candidates = m_pGroupMasks[stage] & usable;
        int best = -1;
        float bestLevel = 10000.0f;
        bool freeSeen = false;
        for (int group = 0; group < m_polyphony; ++group)
        {
            if (!((candidates >> group) & 1))
                continue;
            const float level = m_pLevels[group];
            const bool free = m_firstKey[group] < 0;
            if (free && !freeSeen)
            {
                best = group;
                bestLevel = level;
                freeSeen = true;
            }
            else if (free == freeSeen && level < bestLevel)
            {
                best = group;
                bestLevel = level;
            }
        }
        if (best >= 0)
            return best;
    }
    // When no stage has a candidate, group 0 is reused.
    return 0;
}

void KeyboardHandler::retrigger(int group, int velocity)
{
    // Legato swaps single and multiple triggering. With legato off, mode 1 retriggers (1^0). With
    // legato on, mode 0 retriggers (0^1) and mode 1 does not. Clock mode 2 gives 2 or 3 and never
    // retriggers here.
    if ((m_env1Trigger ^ m_legato) == 1)
        gateOnAmp(group, velocity, false);
    if ((m_env2Trigger ^ m_legato) == 1)
        gateOnNotes(group, velocity, false);
}

void KeyboardHandler::monoNoteOn(int channel, int note, int velocity, int key)
{
    // If the channel's group already plays a note, the new key changes its pitch and retriggers by
    // mode and legato. Otherwise a new phrase begins, with fresh gates unless the envelopes follow
    // the clock.
    if (m_firstNote[channel] >= 0)
    {
        retrigger(channel, velocity);
    }
    else
    {
        newPhrase(channel);
        if (m_env1Trigger < kClockTrigger)
            gateOnAmp(channel, velocity, false);
        if (m_env2Trigger < kClockTrigger)
            gateOnNotes(channel, velocity, false);
    }
    noteStart(channel, kFirstVoice, note, velocity, 0, key);
}

void KeyboardHandler::monoNoteOff(int channel, int note, int velocity)
{
    const KeyboardDescriptor& keys = m_keyList[channel];
    // Only the release of the sounding note, with keys still down and no arpeggio, moves the voice
    // back to another key. Otherwise the group is gated off once no key is down, unless hold keeps
    // it.
    if (note != m_firstNote[channel] || m_arpeggiator.isOn() || keys.isEmpty())
    {
        if (keys.isEmpty() && !m_hold && sounds(channel))
        {
            gateOffAmp(channel, -velocity);
            releaseGroup(channel, kFirstVoice);
            gateOffNotes(channel, -velocity);
        }
        return;
    }
    // Back to the oldest key still held.
    Note fallback;
    keys.getFirst(fallback);
    retrigger(channel, fallback.velocity);
    noteStart(channel, kFirstVoice, fallback.note, fallback.velocity, fallback.pressure, fallback.note);
}

void KeyboardHandler::duoNoteOn(int channel, int key, int velocity)
{
    // While the group sounds, a new key goes to the second voice (unless an arpeggio picks the
    // notes), and the first voice keeps its note.
    if (m_firstNote[channel] >= 0)
    {
        retrigger(channel, velocity);
        if (!m_arpeggiator.isOn())
            noteStart(channel, kSecondVoice, key, velocity, 0, key);
        return;
    }
    newPhrase(channel);
    if (m_env1Trigger < kClockTrigger)
        gateOnAmp(channel, velocity, false);
    if (m_env2Trigger < kClockTrigger)
        gateOnNotes(channel, velocity, false);
    noteStart(channel, kFirstVoice, key, velocity, 0, key);
    // A single key down plays on both voices, so a later second key moves only the second voice.
    if (m_keyList[channel].getCount() == 1)
        noteStart(channel, kSecondVoice, key, velocity, 0, key);
}

void KeyboardHandler::duoNoteOff(int channel, int key, int velocity, bool wasHeld)
{
    // Works out which voice or voices played the key. other is the note left on the voice that
    // stays, or the key itself when both voices played it.
    const bool first = m_firstNote[channel] == key;
    const bool second = m_secondNote[channel] == key;
    const int released = first && second ? kBothVoices : first ? kFirstVoice : kSecondVoice;
    const int other = released == kBothVoices ? key : released == kFirstVoice ? m_secondNote[channel]
                                                                              : m_firstNote[channel];
    const KeyboardDescriptor& keys = m_keyList[channel];
    // With no key left down, both voices end unless hold keeps them.
    if (keys.isEmpty())
    {
        if (!m_hold && sounds(channel))
        {
            gateOffAmp(channel, -velocity);
            releaseGroup(channel, kBothVoices);
            gateOffNotes(channel, -velocity);
        }
        return;
    }
    // A released key that was not in the key list, or a release while hold or an arpeggio is on,
    // moves no voice.
    if (m_hold || !wasHeld || m_arpeggiator.isOn())
        return;
    releaseGroup(channel, released);
    // The oldest key the other voice does not play; the other voice's own
    // when no other key is left.
    Note replacement;
    keys.getFirstExcept(other, replacement);
    retrigger(channel, replacement.velocity);
    noteStart(channel, released, replacement.note, replacement.velocity, replacement.pressure, replacement.note);
}

// --- Parameters and pedals --------------------------------------------------

void KeyboardHandler::setVoiceFunction(std::int64_t value)
{
    // Stored clamped to 0..5. Unison mode 1 then forces function 0 (mono) for the mode and
    // polyphony, while the mono voice count still comes from the stored function.
    m_function = static_cast<int>(std::clamp<std::int64_t>(value, 0, kNumFunctions - 1));
    const int function = m_unisonMode == 1 ? 0 : m_function;
    const int mode = function == 0 ? kMono : function == 1 ? kDuo : kPoly;
    const int polyphony = kPolyphonyOfFunction[function];
    const int oldMode = m_keyboardMode;

    // Leaving duo frees every second voice.
    if (oldMode == kDuo)
        for (int group = 0; group < kNumGroups; ++group)
            if (m_secondNote[group] >= 0)
                releaseGroup(group, kSecondVoice);
    if (mode == kPoly)
        silenceGroups(m_arpeggiator.isOn() && oldMode != kPoly ? 0 : polyphony, -1);
    else if (oldMode == kPoly)
        silenceGroups(0, -1); // poly groups follow no channel: nothing else would release them
    m_keyboardMode = mode;
    m_polyphony = polyphony;

    // Posted as unison mode times 256 plus the voice count: unison 1 with function 3 gives 256 + 8
    // = 264. Duo posts 0 voices.
    const std::int64_t unison = m_unisonMode << 8;
    std::int64_t voices = polyphony;
    if (mode == kDuo)
        voices = 0;
    else if (mode == kMono)
        voices = kMonoVoicesOfFunction[m_function];
    post(kNoteCue, EventCode::DuoMode, mode == kDuo ? 1 : 0, tick());
    post(kNoteCue, EventCode::VoiceAllocation, unison + voices, tick());
    // Each channel's arpeggio goes back to its first step under the new mode.
    for (int channel = 0; channel < kNumChannels; ++channel)
        m_arpeggiator.setFirstStep(channel);
}

void KeyboardHandler::setArpeggio(std::int64_t value)
{
    const int mode = static_cast<int>(std::clamp<std::int64_t>(value, Arpeggiator::kOff, Arpeggiator::kRandom));
    if (mode == Arpeggiator::kOff && m_arpeggiator.isOn() && m_keyboardMode == kPoly)
    {
        // Played notes are no keys: no note-off would reach them.
        for (int channel = 0; channel < kNumChannels; ++channel)
            releasePlayedNote(channel, kDefaultVelocity);
    }
    m_arpeggiator.setMode(mode);
}

void KeyboardHandler::setOrder(std::int64_t value)
{
    // Value 0 selects pitch order; any other value selects play order.
    const int order = value == 0 ? KeyboardDescriptor::kPitchOrder : KeyboardDescriptor::kPlayOrder;
    m_soundList.setOrder(order);
    // While a program loads, the chord lists are left as they are. Otherwise they take the new
    // order, which is then sent to the patch.
    if (!m_programLoading && m_pChordLists)
    {
        for (int channel = 0; channel < kNumChannels; ++channel)
            m_pChordLists[channel].setOrder(order);
        m_chordsUnpublished = true;
        publishChords(false);
    }
}

void KeyboardHandler::setHold(bool on)
{
    // Only the change from on to off releases what hold kept.
    const bool ended = m_hold && !on;
    m_hold = on;
    if (ended)
        for (int channel = 0; channel < kNumChannels; ++channel)
            releaseHeld(channel);
}

void KeyboardHandler::setSustain(bool down)
{
    m_sustain = down;
    // Pressing only records the pedal; noteOff then parks releases in m_sustainMap.
    if (down)
        return;
    for (int channel = 0; channel < kNumChannels; ++channel)
        for (int note = 0; note < kNumNotes; ++note)
        {
            const int velocity = m_sustainMap[channel][note];
            if (velocity == 0)
                continue;
            m_sustainMap[channel][note] = 0;
            // Replays the parked release with its velocity negated. m_sustain is already false, so
            // noteOff now ends the note.
            playNote(channel, note, -velocity);
        }
}

void KeyboardHandler::setSostenuto(bool down)
{
    // A repeated press or release is ignored, so a second press does not capture more keys.
    if (down == m_sostenuto)
        return;
    m_sostenuto = down;
    if (down)
    {
        // Every key down at this moment, on every channel, is captured.
        for (int channel = 0; channel < kNumChannels; ++channel)
        {
            Note notes[kNumNotes];
            const int count = collectNotes(m_keyList[channel], notes);
            for (int i = 0; i < count; ++i)
                m_sostenutoMap[channel][notes[i].note] = kCaptured;
        }
        return;
    }
    // Every mark goes: one left behind would swallow the key's next strike.
    for (int channel = 0; channel < kNumChannels; ++channel)
        for (int note = 0; note < kNumNotes; ++note)
        {
            const std::uint8_t entry = m_sostenutoMap[channel][note];
            m_sostenutoMap[channel][note] = 0;
            // A captured key released under the pedal holds 192 (64 | 128), and its note-off is
            // played at -(192 & 127) = -64. Keys still down are only unmarked.
            if (entry & kReleased)
                playNote(channel, note, -(entry & 127));
        }
}

void KeyboardHandler::allNotesOff()
{
    // Everything goes, also what the pedals keep.
    const bool sustain = m_sustain;
    const bool sostenuto = m_sostenuto;
    m_sustain = m_sostenuto = false;
    std::fill(&m_sustainMap[0][0], &m_sustainMap[0][0] + kNumChannels * kNumNotes, 0);
    std::fill(&m_sostenutoMap[0][0], &m_sostenutoMap[0][0] + kNumChannels * kNumNotes, 0);
    for (int channel = 0; channel < kNumChannels; ++channel)
    {
        Note notes[kNumNotes];
        const int count = collectNotes(m_keyList[channel], notes);
        // Each key is released at -64 through the normal path, so voice moves and arpeggio stops
        // happen as for a played release.
        for (int i = 0; i < count; ++i)
            playNote(channel, notes[i].note, -kDefaultVelocity);
        m_chordRoot[channel] = -1;
    }
    // Hold is switched off for a moment so releaseHeld empties every sound list, and then
    // restored.
    const bool hold = m_hold;
    m_hold = false;
    for (int channel = 0; channel < kNumChannels; ++channel)
        releaseHeld(channel);
    m_hold = hold;
    m_sustain = sustain;
    m_sostenuto = sostenuto;
}

void KeyboardHandler::releaseHeld(int channel)
{
    // Empties the channel's sound list and ends what it still sounds. In poly mode each note
    // silences its own group, unless an arpeggio runs; its played note is released first.
    const bool arpeggio = m_arpeggiator.isOn();
    if (arpeggio && m_keyboardMode == kPoly)
        releasePlayedNote(channel, kDefaultVelocity);
    KeyboardDescriptor& sound = m_soundList[channel];
    Note note;
    // getFirst is read again after each removal, and the count bounds the loop to kNumNotes
    // passes.
    for (int i = 0; i < kNumNotes && sound.getFirst(note); ++i)
    {
        if (m_keyboardMode == kPoly)
        {
            if (!arpeggio)
                silenceNote(note.note, kDefaultVelocity);
        }
        else if (sounds(channel))
        {
            silenceGroup(channel, kDefaultVelocity);
        }
        sound.removeNote(note.note);
    }
    if (arpeggio)
        m_arpeggiator.stop(channel);
}

void KeyboardHandler::clockGateOn()
{
    // Each clock gate-on first advances every channel's arpeggio, then opens the clock-driven
    // envelopes of all active groups at once.
    if (m_arpeggiator.isOn())
        for (int channel = 0; channel < kNumChannels; ++channel)
            arpeggiatorStep(channel);
    if (m_activeGroups == 0)
        return;
    // kActiveGroups makes maskOf use the whole m_activeGroups mask.
    if (m_env1Trigger == kClockTrigger)
        gateOnAmp(kActiveGroups, kDefaultVelocity, false);
    if (m_env2Trigger == kClockTrigger)
        gateOnNotes(kActiveGroups, kDefaultVelocity, false);
}

void KeyboardHandler::clockGateOff()
{
    if (m_activeGroups == 0)
        return;
    if (m_env1Trigger == kClockTrigger)
        gateOffAmp(kActiveGroups, kDefaultVelocity);
    if (m_env2Trigger == kClockTrigger)
        gateOffNotes(kActiveGroups, kDefaultVelocity);
}

// --- Arpeggiator ------------------------------------------------------------

void KeyboardHandler::startArpeggio(int channel, int key, int velocity)
{
    // The arpeggiator returns the first note it plays for this key.
    const int played = m_arpeggiator.start(channel, key);
    soundNote(channel, played, velocity, key);
    if (m_keyboardMode == kPoly)
        silenceGroups(0, m_noteGroup[played]);
}

void KeyboardHandler::silenceGroups(int first, int keep)
{
    // keep is one group to skip; -1 skips none.
    for (int group = first; group < kNumGroups; ++group)
        if (group != keep && sounds(group))
            silenceGroup(group, kDefaultVelocity);
}

void KeyboardHandler::stopArpeggio(int channel, int velocity)
{
    // velocity arrives as a negative release velocity and is posted positive.
    if (m_keyboardMode == kPoly)
        releasePlayedNote(channel, -velocity);
    else if (sounds(channel))
        silenceGroup(channel, -velocity);
    m_arpeggiator.stop(channel);
}

void KeyboardHandler::releasePlayedNote(int channel, int velocity)
{
    // A negative played note means the arpeggio has none sounding.
    const int played = m_arpeggiator.getPlayed(channel);
    if (played >= 0)
        silenceNote(played, velocity);
}

void KeyboardHandler::arpeggiatorStep(int channel)
{
    Arpeggiator::Step step;
    // Nothing happens when the step gives no note or the same note as before.
    if (!m_arpeggiator.step(channel, m_soundList[channel], step) || !step.changed)
        return;
    // A stored velocity of 0 still plays, at 1.
    const int velocity = std::max(step.note.velocity, 1);
    const int pressure = step.note.pressure;
    const int played = step.played;
    const int key = step.note.note;
    switch (m_keyboardMode)
    {
    case kPoly:
    {
        const int previous = step.previousPlayed;
        const int previousGroup = previous >= 0 ? m_noteGroup[previous] : -1;
        // Within a phrase, the previous played note is released and the new one is started through
        // polyNoteOn.
        if (!step.firstStep)
        {
            if (previous >= 0)
                polyNoteOff(previous, -kDefaultVelocity);
            polyNoteOn(played, velocity);
            break;
        }
        // A new phrase takes over the group of the note still sounding.
        if (previousGroup >= 0 && m_firstNote[previousGroup] == previous)
            noteStart(previousGroup, kFirstVoice, played, velocity, pressure, key);
        else
            polyNoteOn(played, velocity);
        silenceGroups(0, m_noteGroup[played]);
        break;
    }
    case kDuo:
        // A new duo phrase moves both voices; later steps move only the second.
        noteStart(channel, step.newPhrase ? kBothVoices : kSecondVoice, played, velocity, pressure, key);
        break;
    default:
        noteStart(channel, kFirstVoice, played, velocity, pressure, key);
        break;
    }
    // Mono and duo open the gates only at a phrase start, and only for envelopes that do not
    // follow the clock.
    if (m_keyboardMode != kPoly && (step.firstStep || (m_keyboardMode == kDuo && step.newPhrase)))
    {
        if (m_env1Trigger < kClockTrigger)
            gateOnAmp(channel, velocity, false);
        if (m_env2Trigger < kClockTrigger)
            gateOnNotes(channel, velocity, false);
    }
}

// --- Chord memory -----------------------------------------------------------

void KeyboardHandler::setChordMemory(bool on)
{
    if (!on)
    {
        chordOff();
        return;
    }
    // During a program load the memory is only switched on and every note stopped; nothing is
    // captured.
    if (m_programLoading)
    {
        m_chordMemory = true;
        allNotesOff();
        return;
    }
    // Already on: nothing is captured again.
    if (m_chordMemory)
        return;
    m_chordMemory = true;
    const bool hold = m_hold;
    if (m_pChordLists)
        for (int channel = 0; channel < kNumChannels; ++channel)
        {
            if (m_soundList[channel].isEmpty())
                continue;
            KeyboardDescriptor& chord = m_pChordLists[channel];
            // The sounding notes become the channel's chord, with pressures 0 and the sound list's
            // order.
            chord.copyFrom(m_soundList[channel]);
            Note first;
            // Without hold, the captured notes are already sounding, so they count as the chord
            // played from its first note with no transposition; releasing that key releases them.
            // With hold on, no chord is marked as sounding, and hold is switched off afterwards,
            // which ends the held notes.
            if (!hold && chord.getFirst(first))
            {
                m_chordRoot[channel] = first.note;
                m_chordTransposition[channel] = 0;
                m_chordOrder[channel] = chord.getOrder();
            }
            // Marked even without a root, so the captured chord reaches the patch.
            m_chordsUnpublished = true;
        }
    publishChords(false);
    if (hold)
        setHold(false);
}

void KeyboardHandler::publishChords(bool wait)
{
    if (!m_chordsUnpublished || !m_pChordPatch)
        return;
    SpinLock& lock = m_pChordPatch->chordsLock;
    // Without wait, a busy lock leaves the flag set, and processBlock tries again at the start of
    // each block.
    if (!lock.tryLock())
    {
        if (!wait)
            return;
        lock.lock();
    }
    // The whole local chord array is copied into the patch.
    std::copy(std::begin(m_chordLists), std::end(m_chordLists), std::begin(m_pChordPatch->chords));
    lock.unlock();
    m_chordsUnpublished = false;
}

void KeyboardHandler::takeOfferedChords()
{
    // What was learned belongs to the patch it was learned in.
    publishChords(true);
    m_chordsUnpublished = false;
    // With acquire ordering, writes made before the pointer was stored with release ordering are
    // visible here.
    m_pChordPatch = m_pOfferedPatch.load(std::memory_order_acquire);
    // No chord list is used until a patch is there; noteEvent, keyPressure, setOrder and chordOff
    // check m_pChordLists.
    m_pChordLists = nullptr;
    if (m_pChordPatch)
    {
        // A host thread may be writing the patch's chords; it holds the
        // lock only for that copy.
        std::lock_guard<SpinLock> guard(m_pChordPatch->chordsLock);
        std::copy(std::begin(m_pChordPatch->chords), std::end(m_pChordPatch->chords), std::begin(m_chordLists));
        m_pChordLists = m_chordLists;
    }
    // Names the patch chord storage this handler now works from, or null, published with release
    // ordering.
    m_chordListsHeld.store(m_pChordPatch ? m_pChordPatch->chords : nullptr, std::memory_order_release);
}

void KeyboardHandler::letGoOfChords()
{
    // Sends any unpublished chords to the current patch, waiting for its lock, then drops the
    // patch. m_pChordLists is left as it is.
    publishChords(true);
    m_chordsUnpublished = false;
    m_pChordPatch = nullptr;
    m_chordListsHeld.store(nullptr, std::memory_order_release);
}

void KeyboardHandler::chordOff()
{
    for (int channel = 0; channel < kNumChannels; ++channel)
    {
        // Each sounding chord is released at velocity -64 before chord memory goes off.
        if (m_chordRoot[channel] >= 0 && m_pChordLists)
            releaseChord(channel, -kDefaultVelocity);
        m_chordRoot[channel] = -1;
    }
    m_chordMemory = false;
}

bool KeyboardHandler::isChordMember(int channel, int key) const
{
    // key minus the transposition is looked up in the stored chord. This is reached only after
    // noteEvent has checked m_pChordLists.
    return m_pChordLists[channel].contains(key - m_chordTransposition[channel]);
}

void KeyboardHandler::playChord(int channel, int key, int velocity)
{
    KeyboardDescriptor& chord = m_pChordLists[channel];
    Note first;
    if (!chord.getFirst(first))
        return;
    // The pressed key takes the place of the chord's first note: chord {60, 64, 67} played from
    // key 62 has transposition 2 and plays 62, 66 and 69.
    const int transposition = key - first.note;
    m_chordTransposition[channel] = transposition;
    m_chordRoot[channel] = key;
    // The order is remembered so that releaseChord walks the notes in the same order, even if
    // setOrder changes it in between.
    m_chordOrder[channel] = chord.getOrder();
    Note notes[kNumNotes];
    const int count = collectNotes(chord, notes);
    // Each chord note's velocity is scaled by its stored velocity, with 64 as unity: key velocity
    // 100 with stored 32 plays at (100 * 32) >> 6 = 50.
    for (int i = 0; i < count; ++i)
    {
        const int note = notes[i].note + transposition;
        // A chord note scaled to nothing still sounds, softly.
        const int scaled = std::clamp((velocity * notes[i].velocity) >> 6, 1, 127);
        if (note >= 0 && note < kNumNotes)
            playNote(channel, note, scaled);
    }
}

void KeyboardHandler::releaseChord(int channel, int velocity)
{
    KeyboardDescriptor& chord = m_pChordLists[channel];
    // The chord is walked in the order it had when played and then set back. A setOrder in between
    // therefore does not change which notes are released, or in what order.
    const int order = chord.getOrder();
    chord.setOrder(m_chordOrder[channel]);
    Note notes[kNumNotes];
    const int count = collectNotes(chord, notes);
    chord.setOrder(order);
    const int transposition = m_chordTransposition[channel];
    // The root is cleared first, so the chord counts as released.
    m_chordRoot[channel] = -1;
    for (int i = 0; i < count; ++i)
    {
        const int note = notes[i].note + transposition;
        if (note >= 0 && note < kNumNotes)
            playNote(channel, note, clampVelocity((velocity * notes[i].velocity) >> 6));
    }
}

// --- Posting ----------------------------------------------------------------

void KeyboardHandler::post(int cue, std::int64_t code, std::int64_t value, std::int64_t time)
{
    // Every post goes to the block-start lane. A full lane drops the event and sets m_postsLost,
    // which makes the next block gate off every idle group. While m_pCues is null, nothing is
    // posted.
    if (m_pCues && !m_pCues[cue].push(ControlLane::kBlockStart, VoiceEvent(code, value, time)))
        m_postsLost = true;
}

std::int64_t KeyboardHandler::maskOf(int group) const
{
    return group == kActiveGroups ? m_activeGroups : groupBit(group);
}

void KeyboardHandler::gateOnNotes(int group, int velocity, bool restart)
{
    const std::int64_t mask = maskOf(group) << EventCode::kGroupMaskShift;
    // In restart mode, an EnvelopeRestart for the same groups goes out before the gate-on.
    if (restart)
        post(kNoteCue, EventCode::EnvelopeRestart, mask, tick());
    post(kNoteCue, EventCode::GateOn, mask | byteOf(velocity), tick());
}

void KeyboardHandler::gateOnAmp(int group, int velocity, bool restart)
{
    const std::int64_t mask = maskOf(group);
    if (restart)
        post(kAmpCue, EventCode::EnvelopeRestart, mask << EventCode::kGroupMaskShift, m_time);
    post(kAmpCue, EventCode::GateOn, mask << EventCode::kGroupMaskShift | byteOf(velocity), m_time);
    // Recorded so that processBlock can return the groups gated in this block.
    m_gatedGroups |= mask;
}

void KeyboardHandler::gateOffNotes(int group, int velocity)
{
    post(kNoteCue, EventCode::GateOff, maskOf(group) << EventCode::kGroupMaskShift | byteOf(velocity), tick());
}

void KeyboardHandler::gateOffAmp(int group, int velocity)
{
    post(kAmpCue, EventCode::GateOff, maskOf(group) << EventCode::kGroupMaskShift | byteOf(velocity), m_time);
}

void KeyboardHandler::newPhrase(int group)
{
    // The group number is posted plain, not as a mask.
    post(kNoteCue, EventCode::NewPhrase, group, tick());
}

void KeyboardHandler::noteStart(int group, int voices, int note, int velocity, int pressure, int key)
{
    const std::int64_t mask = groupBit(group) << EventCode::kGroupMaskShift;
    // Packed as the group mask, the note in the low byte and the velocity from bit 8: note 60 at
    // velocity 100 gives mask + 60 + 25600.
    const std::int64_t noteValue = mask + note + (static_cast<std::int64_t>(byteOf(velocity)) << 8);
    // The first voice is set when asked for, or when the group has none yet, so a second-voice
    // start on a silent group also takes the first voice.
    if ((voices & kFirstVoice) || m_firstNote[group] < 0)
    {
        // The group's previous note loses its link, unless another group has taken that note
        // since.
        const int previous = m_lastNote[group];
        if (previous >= 0 && m_noteGroup[previous] == group)
            m_noteGroup[previous] = -1;
        m_noteGroup[note] = group;
        m_activeGroups |= groupBit(group);
        if (m_pGroupMasks)
        {
            // Marked taken and removed from every stage mask, so pickGroup does not hand this
            // group to another note in the same block.
            m_pGroupMasks[kTakenMask] |= groupBit(group);
            for (int stage = 0; stage < kNumStageMasks; ++stage)
                m_pGroupMasks[stage] &= ~groupBit(group);
        }
        m_lastNote[group] = note;
        if (m_firstNote[group] >= 0)
            showKey(m_firstNote[group], false);
        showKey(note, true);
        m_firstNote[group] = note;
        m_firstKey[group] = key;
        post(kNoteCue, EventCode::NoteStart, noteValue, tick());
        // Each new first note also resets the posted key pressure to its own.
        post(kNoteCue, EventCode::KeyPressure, mask | byteOf(pressure), tick());
    }
    if (voices & kSecondVoice)
    {
        // The second voice changes pitch without a NoteStart, and its note is kept apart from the
        // first voice's.
        post(kNoteCue, EventCode::DuoNoteChange, noteValue, tick());
        if (m_secondNote[group] >= 0)
            showKey(m_secondNote[group], false);
        showKey(note, true);
        m_secondNote[group] = note;
        m_secondKey[group] = key;
    }
}

void KeyboardHandler::releaseGroup(int group, int voices)
{
    // Clears the chosen voices and their key lights. The group leaves m_activeGroups only when
    // sounds reports it silent.
    if ((voices & kFirstVoice) && m_firstNote[group] >= 0)
    {
        showKey(m_firstNote[group], false);
        m_firstNote[group] = -1;
        m_firstKey[group] = -1;
    }
    if ((voices & kSecondVoice) && m_secondNote[group] >= 0)
    {
        showKey(m_secondNote[group], false);
        m_secondNote[group] = -1;
        m_secondKey[group] = -1;
    }
    if (!sounds(group))
        m_activeGroups &= ~groupBit(group);
}

void KeyboardHandler::silenceGroup(int group, int velocity)
{
    // Closes the amplifier gate, frees both voices, then closes the note-control gate, all with
    // the same velocity.
    gateOffAmp(group, velocity);
    releaseGroup(group, kBothVoices);
    gateOffNotes(group, velocity);
}

void KeyboardHandler::silenceNote(int note, int velocity)
{
    const int group = m_noteGroup[note];
    // The group is silenced only if the note is still its first voice; a note whose group has
    // moved on is left alone.
    if (group >= 0 && m_firstNote[group] == note)
        silenceGroup(group, velocity);
}

void KeyboardHandler::showKey(int note, bool down)
{
    // One editor tag per note, counted upwards from kFirstKeyLight.
    if (m_pEditor)
        m_pEditor->postToGui(EditorLane::kAudio, EditorTag::kFirstKeyLight + note, down ? 1.0f : 0.0f);
}
