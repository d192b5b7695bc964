/*
 * Reads a Standard MIDI File of format 0 or 1 into time-ordered three-byte messages stamped in
 * seconds, and also builds a short fixed phrase for use without a file. fromStandardMidiFile caps
 * the file size, hands the bytes to the parser and puts the path in front of any parse error. The
 * parser walks the chunks with ByteReader, gathers channel events with absolute ticks and tempo
 * changes from every track, and orders the events by tick. It then turns ticks into seconds and
 * passes each event to add, which keeps the list sorted by time.
 */
#include "tools/MidiSequence.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/CommandLine.h"

namespace
{
// Every read is bounded by the bytes really there.
class ByteReader
{
public:
    // Holds a cursor and an end; every read goes through need, so reading past the end throws
    // runtime_error instead of touching memory beyond the buffer.
    ByteReader(const unsigned char* begin, const unsigned char* end) : m_position(begin), m_end(end) {}

    bool atEnd() const { return m_position >= m_end; }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_position); }

    unsigned char byte()
    {
        need(1);
        return *m_position++;
    }

    // Takes the most significant byte first: the bytes 00 00 01 E0 read with bytes = 4 give 480.
    std::uint32_t bigEndian(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | byte();
        return value;
    }

    // Each byte gives seven bits, and a set top bit means another byte follows. Bytes 81 40 give
    // (1 << 7) | 0x40 = 192. A fourth byte that still has its top bit set throws, so the value
    // never exceeds 28 bits.
    std::uint32_t variableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const unsigned char b = byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        throw std::runtime_error("MIDI file: variable-length number too long");
    }

    void skip(std::size_t n)
    {
        need(n);
        m_position += n;
    }

    const unsigned char* position() const { return m_position; }

private:
    void need(std::size_t n) const
    {
        if (left() < n)
            throw std::runtime_error("MIDI file: unexpected end of data");
    }

    const unsigned char* m_position;
    const unsigned char* m_end;
};

struct TickEvent
{
    // Counted from the start of the track, so events from different tracks can be merged by tick.
    std::uint64_t tick;
    int order;
    // Status byte, then up to two data bytes; a one-data-byte message leaves the third byte zero.
    unsigned char bytes[3];
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other status
// reaching here is read with two.
int dataBytesOf(unsigned char status)
{
    const int kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}
} // namespace

MidiSequence MidiSequence::fromStandardMidiFile(const std::string& path)
{
    // Tens of millions of events, far more than any piece: a device that
    // never ends is refused rather than read until memory runs out.
    constexpr std::uint64_t kLargestFile = 64u << 20;
    const std::vector<unsigned char> bytes = readBoundedFile(path, kLargestFile, "MIDI file");
    // A parse error is thrown again with the path in front, so the message names the file.
    try
    {
        return fromStandardMidiFileBytes(bytes);
    }
    catch (const std::runtime_error& fault)
    {
        throw std::runtime_error(path + ": " + fault.what());
    }
}

MidiSequence MidiSequence::fromStandardMidiFileBytes(const std::vector<unsigned char>& bytes)
{
    ByteReader file(bytes.data(), bytes.data() + bytes.size());
    // Fourteen bytes are the chunk tag and length plus the three two-byte header fields.
    if (file.left() < 14 || file.bigEndian(4) != 0x4D546864) // "MThd"
        throw std::runtime_error("not a Standard MIDI File");
    const std::uint32_t headerLength = file.bigEndian(4);
    if (headerLength < 6)
        throw std::runtime_error("MIDI file: short header");
    const std::uint32_t format = file.bigEndian(2);
    const std::uint32_t trackCount = file.bigEndian(2);
    const std::uint32_t division = file.bigEndian(2);
    // A header longer than six bytes is allowed; its extra bytes are skipped.
    file.skip(headerLength - 6);
    if (format > 1)
        throw std::runtime_error("MIDI file: only formats 0 and 1 are played");
    // A set top bit means frame-based timing, and a division of zero would make seconds per tick
    // infinite; both are refused.
    if (division == 0 || (division & 0x8000))
        throw std::runtime_error("MIDI file: only ticks per quarter note are supported");

    std::vector<TickEvent> events;
    std::map<std::uint64_t, std::uint32_t> tempoChanges; // tick -> microseconds per quarter
    int order = 0;
    // The header counts track chunks only: chunks of other types are skipped
    // without counting.
    std::uint32_t track = 0;
    while (track < trackCount && !file.atEnd())
    {
        const std::uint32_t chunkType = file.bigEndian(4);
        const std::uint32_t length = file.bigEndian(4);
        if (length > file.left())
            throw std::runtime_error("MIDI file: track longer than the file");
        // Each chunk gets its own reader bounded to its length, so a malformed track throws
        // instead of reading into the next chunk.
        ByteReader chunk(file.position(), file.position() + length);
        file.skip(length);
        if (chunkType != 0x4D54726B) // "MTrk"
            continue;
        ++track;
        std::uint64_t tick = 0;
        // Running status starts empty in each track and does not carry over from the previous one.
        unsigned char runningStatus = 0;
        while (!chunk.atEnd())
        {
            tick += chunk.variableLength();
            unsigned char status = chunk.byte();
            if (status == 0xFF)
            {
                const unsigned char type = chunk.byte();
                const std::uint32_t metaLength = chunk.variableLength();
                // A tempo meta event holds three bytes of microseconds per quarter note. A tempo
                // event of any other length is skipped like other meta data. Two tempo changes at
                // the same tick leave the one read last.
                if (type == 0x51 && metaLength == 3)
                {
                    const std::uint32_t tempo = chunk.bigEndian(3);
                    // It would sound every later event at once.
                    if (tempo == 0)
                        throw std::runtime_error("MIDI file: a tempo of 0 microseconds a quarter note");
                    tempoChanges[tick] = tempo;
                }
                else
                    chunk.skip(metaLength);
                // End of track stops this chunk even if bytes remain after it.
                if (type == 0x2F)
                    break;
                continue;
            }
            // System exclusive data is length-prefixed and is skipped whole.
            if (status == 0xF0 || status == 0xF7)
            {
                chunk.skip(chunk.variableLength());
                continue;
            }
            TickEvent event{tick, order++, {0, 0, 0}};
            // A status byte sets running status. A data byte where a status is expected reuses the
            // last status and becomes the first data byte.
            if (status & 0x80)
            {
                runningStatus = status;
                event.bytes[1] = chunk.byte();
            }
            else
            {
                if (!runningStatus)
                    throw std::runtime_error("MIDI file: data byte without a status");
                event.bytes[1] = status;
                status = runningStatus;
            }
            event.bytes[0] = status;
            if (dataBytesOf(status) == 2)
                event.bytes[2] = chunk.byte();
            events.push_back(event);
        }
    }
    // Fewer track chunks than the header names is an error. Chunks after the named count are never
    // read.
    if (track < trackCount)
        throw std::runtime_error("MIDI file: the header names " + std::to_string(trackCount) + " track" +
                                 (trackCount == 1 ? "" : "s") + ", the file holds " + std::to_string(track));

    // The sort is stable, so events at one tick keep file order. A note-off written before a
    // note-on at the same tick therefore stays first.
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    MidiSequence sequence;
    std::uint64_t tempoTick = 0;
    double tempoSeconds = 0.0;
    // Half a second per quarter note is 120 beats per minute. With division 480 a tick is 0.5 /
    // 480, about 1.04 ms.
    double secondsPerTick = 0.5 / division; // 120 beats per minute until told otherwise
    auto nextTempo = tempoChanges.begin();
    for (const TickEvent& event : events)
    {
        // Seconds are accumulated at the old rate up to each tempo change the event has reached.
        // With division 480, tempo 250000 from tick 960, an event at tick 1200 lands at 960 × 0.5
        // / 480 + 240 × 0.25 / 480 = 1.125 s.
        while (nextTempo != tempoChanges.end() && nextTempo->first <= event.tick)
        {
            tempoSeconds += (nextTempo->first - tempoTick) * secondsPerTick;
            tempoTick = nextTempo->first;
            secondsPerTick = nextTempo->second * 1e-6 / division;
            ++nextTempo;
        }
        sequence.add(tempoSeconds + (event.tick - tempoTick) * secondsPerTick, event.bytes[0], event.bytes[1],
                     event.bytes[2]);
    }
    return sequence;
}

// Eight notes a quarter second apart, each held for 0.2 s, then a four-note chord at 2.0 s held
// for 1.5 s, all on the first channel.
MidiSequence MidiSequence::builtInPhrase()
{
    MidiSequence phrase;
    const unsigned char notes[] = {48, 55, 60, 63, 67, 63, 60, 55};
    const double step = 0.25;
    for (std::size_t i = 0; i < sizeof notes; ++i)
    {
        phrase.add(i * step, 0x90, notes[i], 100);
        phrase.add(i * step + step * 0.8, 0x80, notes[i], 64);
    }
    const double chordStart = sizeof notes * step;
    for (unsigned char note : {48, 60, 63, 67})
        phrase.add(chordStart, 0x90, note, 90);
    for (unsigned char note : {48, 60, 63, 67})
        phrase.add(chordStart + 1.5, 0x80, note, 64);
    return phrase;
}

void MidiSequence::add(double seconds, unsigned char status, unsigned char data1, unsigned char data2)
{
    TimedMidiMessage message{seconds, {status, data1, data2}};
    // upper_bound finds the first message strictly later, so messages at equal times stay in the
    // order they were added.
    auto later = std::upper_bound(m_messages.begin(), m_messages.end(), seconds,
                                  [](double time, const TimedMidiMessage& m) { return time < m.seconds; });
    m_messages.insert(later, message);
}
