/*
 * Builds Standard MIDI File bytes by hand and checks how MidiSequence::fromStandardMidiFileBytes
 * turns them into a time-ordered list of messages, each with its bytes and its time in seconds.
 * The helpers compose a file from pieces. header makes the MThd chunk, chunk and track wrap a body
 * with its type and a big-endian length, and join concatenates the pieces in the order given. The
 * tests cover running status, tempo changes shared across tracks, skipped chunks and events,
 * refusal of damaged input with a runtime_error and its reason, the built-in phrase, and the order
 * kept by add.
 */
#include "tools/MidiSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <stdexcept>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Format and track count fill only the low byte of their 16-bit fields, so both must stay below
// 256. The division is split big-endian, so 96 gives the bytes 0 and 96.
Bytes header(int format, int tracks, int division)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<unsigned char>(format), 0,
            static_cast<unsigned char>(tracks), static_cast<unsigned char>(division >> 8),
            static_cast<unsigned char>(division & 0xFF)};
}

Bytes chunk(const char (&type)[5], const Bytes& body)
{
    // The type array holds four letters plus its terminating null, and only the four letters are
    // copied. The length goes big-endian into the last two of its four bytes, so a body must stay
    // under 65536 bytes; a 4-byte body gives 0, 0, 0, 4.
    Bytes bytes(8 + body.size());
    const unsigned char chunkHeader[] = {static_cast<unsigned char>(type[0]),
                                         static_cast<unsigned char>(type[1]),
                                         static_cast<unsigned char>(type[2]),
                                         static_cast<unsigned char>(type[3]),
                                         0,
                                         0,
                                         static_cast<unsigned char>(body.size() >> 8),
                                         static_cast<unsigned char>(body.size() & 0xFF)};
    std::copy(std::begin(chunkHeader), std::end(chunkHeader), bytes.begin());
    std::copy(body.begin(), body.end(), bytes.begin() + 8);
    return bytes;
}

Bytes track(const Bytes& body)
{
    return chunk("MTrk", body);
}

// Sizes the result once, then copies each part right after the previous one, so join({a, b}) is a
// followed by b with no gap.
Bytes join(std::initializer_list<Bytes> parts)
{
    std::size_t size = 0;
    for (const Bytes& part : parts)
        size += part.size();
    Bytes all(size);
    auto out = all.begin();
    for (const Bytes& part : parts)
        out = std::copy(part.begin(), part.end(), out);
    return all;
}
} // namespace

// The second event has no status byte of its own, so 62 90 is read with the 0x90 before it. Each
// delta of 0x60 is 96 ticks, which puts the three notes at 0, 0.5 and 1.0 s. The end-of-track meta
// event yields no message.
TEST(MidiSequence, ReadsNotesWithRunningStatusAtTheDefaultTempo)
{
    // 96 ticks per quarter at 120 beats per minute: 96 ticks = 0.5 s.
    const Bytes file = join({header(0, 1, 96),
                             track({0x00, 0x90, 60, 100, 0x60, 62, 90, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})});
    const MidiSequence sequence = MidiSequence::fromStandardMidiFileBytes(file);
    const auto& messages = sequence.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_DOUBLE_EQ(messages[0].seconds, 0.0);
    EXPECT_EQ(messages[1].bytes[0], 0x90);
    EXPECT_EQ(messages[1].bytes[1], 62);
    EXPECT_EQ(messages[1].bytes[2], 90);
    EXPECT_DOUBLE_EQ(messages[1].seconds, 0.5);
    EXPECT_DOUBLE_EQ(messages[2].seconds, 1.0);
    EXPECT_EQ(messages[2].bytes[0], 0x80);
}

TEST(MidiSequence, TempoChangesMoveLaterEventsOnly)
{
    // A quarter at 120, then the tempo halves: the next quarter lasts 1 s.
    const Bytes conductor = track({0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    // The delta 0x81 0x40 is a variable-length 192 ticks. The first 96 ticks pass at the default
    // tempo (0.5 s). The next 96 come after the other track's tempo change at tick 96 and take 1
    // s, so the note-off lands at 1.5 s, which is also the duration.
    const Bytes notes = track({0x00, 0x90, 60, 100, 0x81, 0x40, 0x80, 60, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    const MidiSequence sequence = MidiSequence::fromStandardMidiFileBytes(join({header(1, 2, 96), conductor, notes}));
    ASSERT_EQ(sequence.messages().size(), 2u);
    EXPECT_DOUBLE_EQ(sequence.messages()[1].seconds, 1.5);
    EXPECT_DOUBLE_EQ(sequence.duration(), 1.5);
}

TEST(MidiSequence, AChunkOfAnotherTypeIsSkippedAndNotCountedAsATrack)
{
    // The tempo set here equals the default of 120 beats a minute, so the note-off after 96 ticks
    // still falls at 0.5 s. The XFIH chunk between the tracks must not count toward the two tracks
    // the header names.
    const Bytes tempo = track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
    const Bytes notes = track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    const MidiSequence sequence =
        MidiSequence::fromStandardMidiFileBytes(join({header(1, 2, 96), tempo, chunk("XFIH", {1, 2, 3, 4}), notes}));
    ASSERT_EQ(sequence.messages().size(), 2u);
    EXPECT_EQ(sequence.messages()[0].bytes[0], 0x90);
    EXPECT_DOUBLE_EQ(sequence.messages()[1].seconds, 0.5);
}

TEST(MidiSequence, SkipsSystemExclusiveAndMetaEventsAndKeepsProgramChanges)
{
    // A system-exclusive event with its length byte and a meta text event are consumed without
    // output. The program change and the channel pressure each take one data byte, so each message
    // has two bytes. The track has no end-of-track event and is still read.
    const Bytes file = join({header(0, 1, 96), track({0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00, 0xFF, 0x03, 0x02, 'h',
                                                      'i', 0x00, 0xC0, 0x05, 0x00, 0xD0, 0x40})});
    const MidiSequence sequence = MidiSequence::fromStandardMidiFileBytes(file);
    ASSERT_EQ(sequence.messages().size(), 2u);
    EXPECT_EQ(sequence.messages()[0].bytes[0], 0xC0);
    EXPECT_EQ(sequence.messages()[0].bytes[1], 5);
    EXPECT_EQ(sequence.messages()[1].bytes[0], 0xD0);
    EXPECT_EQ(sequence.messages()[1].bytes[1], 0x40);
}

TEST(MidiSequence, DamagedFilesAreRefused)
{
    // This track has no end-of-track event. Each prefix of the file must either read or throw
    // runtime_error; any other exception, or a crash, fails the test.
    const Bytes good = join({header(0, 1, 96), track({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0})});
    for (std::size_t cut = 0; cut < good.size(); ++cut)
    {
        const Bytes truncated(good.begin(), good.begin() + cut);
        try
        {
            MidiSequence::fromStandardMidiFileBytes(truncated);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    // A file not starting with MThd, a format-2 header, a division with its top bit set, and a
    // data byte with no status before it each throw.
    EXPECT_THROW(MidiSequence::fromStandardMidiFileBytes({'R', 'I', 'F', 'F'}), std::runtime_error);
    EXPECT_THROW(MidiSequence::fromStandardMidiFileBytes(join({header(2, 1, 96)})), std::runtime_error);
    EXPECT_THROW(MidiSequence::fromStandardMidiFileBytes(join({header(0, 1, 0xE728)})), std::runtime_error);
    EXPECT_THROW(MidiSequence::fromStandardMidiFileBytes(join({header(0, 1, 96), track({0x00, 60, 100})})),
                 std::runtime_error);
    // A path that cannot be opened throws the same error type as damaged bytes.
    EXPECT_THROW(MidiSequence::fromStandardMidiFile("/nonexistent/file.mid"), std::runtime_error);
}

// Each would otherwise play as silence, or every note at once.
TEST(MidiSequence, AZeroTempoOrAMissingTrackIsRefusedWithTheReason)
{
    const Bytes notes = track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    const struct
    {
        Bytes file;
        const char* said;
    } cases[] = {
        {join({header(0, 1, 96), track({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 60, 100})}),
         "MIDI file: a tempo of 0 microseconds a quarter note"},
        {join({header(0, 1, 96), chunk("XFIH", {1, 2, 3, 4})}),
         "MIDI file: the header names 1 track, the file holds 0"},
        {join({header(1, 3, 96), notes, notes}), "MIDI file: the header names 3 tracks, the file holds 2"},
    };
    // Each case must throw with exactly the text given. Reading one without an exception is
    // reported as a failure that names the case.
    for (const auto& c : cases)
    {
        try
        {
            MidiSequence::fromStandardMidiFileBytes(c.file);
            ADD_FAILURE() << c.said << ": read";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), c.said);
        }
    }
}

TEST(MidiSequence, BuiltInPhraseReleasesEveryNoteItStarts)
{
    const MidiSequence phrase = MidiSequence::builtInPhrase();
    // Counts per key: a note-on adds one and a note-off takes one away, so every count must end at
    // zero. Only the exact status bytes 0x90 and 0x80 are counted.
    int held[128] = {};
    double last = 0.0;
    for (const TimedMidiMessage& message : phrase.messages())
    {
        EXPECT_GE(message.seconds, last);
        last = message.seconds;
        if (message.bytes[0] == 0x90)
            ++held[message.bytes[1]];
        else if (message.bytes[0] == 0x80)
            --held[message.bytes[1]];
    }
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(held[note], 0) << note;
    // The phrase must last more than 1 and less than 10 seconds.
    EXPECT_GT(phrase.duration(), 1.0);
    EXPECT_LT(phrase.duration(), 10.0);
}

TEST(MidiSequence, AddKeepsArrivalOrderAtEqualTimes)
{
    // add places each message by its time while keeping messages of equal time in the order they
    // were added. The one at 0.5 s comes first, then the two at 1.0 s in arrival order.
    MidiSequence sequence;
    sequence.add(1.0, 0x90, 1, 1);
    sequence.add(0.5, 0x90, 2, 1);
    sequence.add(1.0, 0x90, 3, 1);
    ASSERT_EQ(sequence.messages().size(), 3u);
    EXPECT_EQ(sequence.messages()[0].bytes[1], 2);
    EXPECT_EQ(sequence.messages()[1].bytes[1], 1);
    EXPECT_EQ(sequence.messages()[2].bytes[1], 3);
}
