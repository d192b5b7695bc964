/*
 * Walks each MIDI channel's held notes up, down, up and down, or at random, shifting the note it
 * plays by the enabled octaves. start gives the note for a key on an idle channel. step moves
 * through a KeyboardDescriptor by means of walk, moves the octave through stepOctave and
 * moveOctave when the walk wraps, and folds the result into 0..127. stop marks a channel's notes
 * so the next step starts a new walk. Octaves are bits 2..5 of m_octaveMask, and bit 3, the
 * unshifted octave, is always set. One RandomSource serves every channel.
 */
#include "Source/Voices/Arpeggiator.h"

#include <algorithm>

using Note = KeyboardDescriptor::Note;

Arpeggiator::Arpeggiator()
{
    reset();
}

void Arpeggiator::reset()
{
    m_mode = kOff;
    m_octaveMask = 1 << kZeroOctaveBit;
    // Field order: no source or played note, notes heading down, octaves heading up, zero octave,
    // no random steps, first step pending, no new phrase.
    for (Channel& channel : m_channels)
        channel = Channel{-1, -1, false, true, kZeroOctaveBit, 0, true, false};
    // Reseeding makes the random walks repeat the same draws after every reset.
    m_random = RandomSource(kSeed);
}

void Arpeggiator::setMode(int mode)
{
    m_mode = mode >= kOff && mode <= kRandom ? mode : kOff;
    for (Channel& channel : m_channels)
    {
        channel.firstStep = true;
        // Turning the arpeggio off erases the notes outright (-1), unlike stop, which keeps them
        // under the restart mark.
        if (m_mode == kOff)
            channel.source = channel.played = -1;
        // The low mode bit sets the starting direction: up (1) and up-and-down (3) start upward,
        // while down (2) and random (4) start downward.
        channel.notesUp = (m_mode & 1) != 0;
    }
}

void Arpeggiator::setOctaveDirection(int direction)
{
    // Out-of-range directions are clamped rather than rejected: 0 becomes up and 7 becomes random.
    m_octaveDirection = std::clamp(direction, static_cast<int>(kOctavesUp), static_cast<int>(kOctavesRandom));
}

void Arpeggiator::setOctaveEnabled(int octave, bool enabled)
{
    // Octave -1 maps to bit 2 and +2 to bit 5. Octave 0 (bit 3) and anything outside the range are
    // ignored, so bit 3 is never cleared.
    const int bit = octave + kZeroOctaveBit;
    if (bit < kFirstOctaveBit || bit > kLastOctaveBit || bit == kZeroOctaveBit)
        return;
    if (enabled)
        m_octaveMask |= 1 << bit;
    else
        m_octaveMask &= ~(1 << bit);
}

int Arpeggiator::foldIntoRange(int note)
{
    // For example, 133 becomes 121, and -5 becomes 7.
    while (note > 127)
        note -= 12;
    while (note < 0)
        note += 12;
    return note;
}

int Arpeggiator::higherOctave(int bit) const
{
    // Returns -1 when no enabled bit lies above. Passing kFirstOctaveBit - 1 therefore finds the
    // lowest enabled octave.
    for (int b = bit + 1; b <= kLastOctaveBit; ++b)
        if (isEnabled(b))
            return b;
    return -1;
}

int Arpeggiator::lowerOctave(int bit) const
{
    for (int b = bit - 1; b >= kFirstOctaveBit; --b)
        if (isEnabled(b))
            return b;
    return -1;
}

int Arpeggiator::randomOctave()
{
    // Takes start + 1 steps to the next enabled bit, cycling over bits 0..7. The loop always ends
    // because bit 3 is always enabled. For example, with bits 3 and 5 enabled and start = 2, it
    // visits 3, then 5, then 3, and returns 3.
    const int start = m_random.next() & 7;
    int bit = start;
    for (int taken = 0; taken <= start; ++taken)
    {
        do
            bit = (bit + 1) & 7;
        while (!isEnabled(bit));
    }
    return bit;
}

void Arpeggiator::startOctave(Channel& channel)
{
    channel.octavesUp = true;
    channel.randomSteps = 0;
    switch (m_octaveDirection)
    {
    case kOctavesDown:
        // Down starts at the highest enabled octave; up, and up-and-down, start at the lowest.
        channel.octaveBit = lowerOctave(kLastOctaveBit + 1);
        break;
    case kOctavesRandom:
        channel.octaveBit = randomOctave();
        break;
    default:
        channel.octaveBit = higherOctave(kFirstOctaveBit - 1);
        break;
    }
}

void Arpeggiator::moveOctave(Channel& channel)
{
    int bit = channel.octaveBit;
    switch (m_octaveDirection)
    {
    case kOctavesUp:
        bit = higherOctave(bit);
        // At the top, up wraps around to the lowest enabled octave.
        if (bit < 0)
            bit = higherOctave(kFirstOctaveBit - 1);
        break;
    case kOctavesDown:
        bit = lowerOctave(bit);
        if (bit < 0)
            bit = lowerOctave(kLastOctaveBit + 1);
        break;
    case kOctavesUpDown:
        bit = channel.octavesUp ? higherOctave(bit) : lowerOctave(bit);
        if (bit < 0)
        {
            // The end of the range: bounce.
            channel.octavesUp = !channel.octavesUp;
            // For example, with bits 2–4 enabled, at bit 4 going up it turns and lands on 3. With
            // a single octave enabled it stays where it is.
            bit = channel.octavesUp ? higherOctave(channel.octaveBit) : lowerOctave(channel.octaveBit);
            if (bit < 0)
                bit = channel.octaveBit;
        }
        break;
    default:
        bit = randomOctave();
        break;
    }
    channel.octaveBit = bit;
}

void Arpeggiator::stepOctave(Channel& channel)
{
    if (m_mode != kUpDown)
    {
        moveOctave(channel);
        return;
    }
    if (m_octaveDirection == kOctavesUpDown)
    {
        // The octaves follow the notes; at the top or bottom both turn.
        const int bit = channel.notesUp ? higherOctave(channel.octaveBit) : lowerOctave(channel.octaveBit);
        if (bit < 0)
            channel.notesUp = channel.octavesUp = !channel.notesUp;
        else
            channel.octaveBit = bit;
        return;
    }
    // Every other step only turns the walk: at the top it comes down in the
    // same octave, at the bottom it moves on to the next octave.
    if (!channel.notesUp)
        moveOctave(channel);
    channel.notesUp = !channel.notesUp;
}

bool Arpeggiator::walkUpDown(Channel& channel, const KeyboardDescriptor& list, Note& note)
{
    const int source = noteOf(channel.source);
    const bool wasUp = channel.notesUp;
    // getNext and getPrev return false when they wrap past the end, which is what triggers the
    // octave step.
    if (wasUp ? list.getNext(source, note) : list.getPrev(source, note))
        return true;
    stepOctave(channel);
    // The direction did not flip, so the octave moved: the walk starts again from the same end.
    if (channel.notesUp == wasUp)
        return wasUp ? list.getFirst(note) : list.getLast(note);
    // Turned: go on from the current note, unless it is the only one.
    if (channel.notesUp ? list.getNext(source, note) : list.getPrev(source, note))
        return true;
    // Only a list with a single note fails both ways; stepping again lets the walk go on from an
    // end.
    stepOctave(channel);
    return channel.notesUp ? list.getFirst(note) : list.getLast(note);
}

bool Arpeggiator::walk(Channel& channel, const KeyboardDescriptor& list, bool first, Note& note)
{
    // noteOf strips the restart mark, so a stopped channel still walks from its old note.
    const int source = noteOf(channel.source);
    switch (m_mode)
    {
    case kUp:
        if (first || list.getNext(source, note))
            return first ? list.getFirst(note) : true;
        stepOctave(channel);
        return list.getFirst(note);
    case kDown:
        if (first || list.getPrev(source, note))
            return first ? list.getLast(note) : true;
        stepOctave(channel);
        return list.getLast(note);
    case kUpDown:
        if (first)
            return channel.notesUp ? list.getFirst(note) : list.getLast(note);
        return walkUpDown(channel, list, note);
    default:
        // Random: in pitch order each octave gets as many steps as there
        // are notes; in play order the octave moves on at every step.
        if (!first && (list.getOrder() != KeyboardDescriptor::kPitchOrder ||
                       channel.randomSteps >= list.getCount()))
        {
            stepOctave(channel);
            channel.randomSteps = 0;
        }
        ++channel.randomSteps;
        return list.pickRandom(m_random, note);
    }
}

int Arpeggiator::start(int channel, int key)
{
    Channel& state = m_channels[channel];
    startOctave(state);
    state.source = key;
    // The octave is chosen afresh for each start; for example, key 60 with octave bit 4 sounds 72.
    state.played = foldIntoRange(key + 12 * (state.octaveBit - kZeroOctaveBit));
    state.firstStep = true;
    return state.played;
}

bool Arpeggiator::step(int channel, const KeyboardDescriptor& list, Step& out)
{
    Channel& state = m_channels[channel];
    if (list.isEmpty())
    {
        // An empty list stops the channel, so its next step after notes return begins a new walk.
        stop(channel);
        return false;
    }
    // Idle and stopped channels both have a negative source, so either starts its octave again.
    const bool first = state.source < 0;
    if (first)
        startOctave(state);
    Note note;
    if (!walk(state, list, first, note))
        return false;
    out.note = note;
    // For example, note 60 at bit 5 plays 84; note 120 at bit 5 folds from 144 down to 120.
    out.played = foldIntoRange(note.note + 12 * (state.octaveBit - kZeroOctaveBit));
    out.previousPlayed = noteOf(state.played);
    out.firstStep = state.firstStep;
    out.newPhrase = state.newPhrase;
    // Random steps always count as changed. Otherwise a step is unchanged only when both the held
    // note and the played note repeat.
    out.changed = m_mode == kRandom || note.note != state.source || out.played != state.played;
    state.source = note.note;
    state.played = out.played;
    state.firstStep = false;
    state.newPhrase = false;
    return true;
}

void Arpeggiator::stop(int channel)
{
    Channel& state = m_channels[channel];
    // Only a started channel is marked; -1 stays as it is. The mark makes the value negative, so
    // isIdle holds, while noteOf still recovers the note.
    if (state.source >= 0)
        state.source |= kRestartMark;
    if (state.played >= 0)
        state.played |= kRestartMark;
}
