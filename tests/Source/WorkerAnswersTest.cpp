// The program change worker answers an instance's requests (the echo's
// memory, MIDI program changes) whenever its thread runs: at once, a block
// later, long after the host has moved on. Here a test worker holds each
// answer back and releases it at a chosen moment, in either order, across
// a host's rate change and a program change followed by the echo set again:
// every ordering must end with the echo repeating at the delay it was set to.

#include "Source/Flavour.h"
#include "Source/ProgramChangeWorker.h"
#include "Source/Zentrova.h"
#include "Source/effects/Echo.h"
#include "Source/entry/PluginEntry.h"
#include "Source/parameters/ParameterIndices.h"
#include "Source/parameters/ParameterTable.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/UserMidiBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kBlock = 256;
// An answer given on the thread that asks, the moment it asks.
constexpr double kAtOnce = -1.0;

VstIntPtr realTimeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// When each kind of answer is given: seconds of the stream after its
// request was first left waiting (answered at the next call from then on),
// or at once.
struct Ordering
{
    double memory;
    double programChange;
    // Which goes first when both are due together.
    bool programChangeFirst;
};

std::string when(double seconds)
{
    return seconds == kAtOnce ? "at once" : ::testing::PrintToString(seconds) + " s on";
}

std::ostream& operator<<(std::ostream& out, const Ordering& ordering)
{
    return out << "memory " << when(ordering.memory) << ", program change " << when(ordering.programChange)
               << (ordering.programChangeFirst ? ", program change first" : "");
}

// Stands in for the worker's thread: holds the instance's answers back and
// gives them as the ordering says.
class HeldAnswers
{
public:
    HeldAnswers(ProgramChangeWorker::Client* client, const Ordering& ordering) : m_client(client), m_ordering(ordering)
    {
        ProgramChangeWorker::serveByHand(&HeldAnswers::woken, this);
    }
    ~HeldAnswers() { ProgramChangeWorker::serveByThread(); }
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;

    // Between two calls of the host, at that second of the stream.
    void between(double now)
    {
        for (const Kind kind : kinds())
        {
            if (!pending(kind))
            {
                m_since[kind] = -1.0;
                continue;
            }
            if (m_since[kind] < 0.0)
                m_since[kind] = now;
            if (delay(kind) >= 0.0 && now - m_since[kind] >= delay(kind))
            {
                ProgramChangeWorker::serveNow(m_client, request(kind));
                m_since[kind] = -1.0;
            }
        }
    }

    // Every answer held so far, now.
    void releaseAll()
    {
        for (const Kind kind : kinds())
            ProgramChangeWorker::serveNow(m_client, request(kind));
    }

private:
    enum Kind
    {
        kMemory = 0,
        kProgramChange = 1
    };

    std::vector<Kind> kinds() const
    {
        return m_ordering.programChangeFirst ? std::vector<Kind>{kProgramChange, kMemory}
                                             : std::vector<Kind>{kMemory, kProgramChange};
    }
    double delay(Kind kind) const { return kind == kMemory ? m_ordering.memory : m_ordering.programChange; }
    static int request(Kind kind)
    {
        return kind == kMemory ? ProgramChangeWorker::kMemory : ProgramChangeWorker::kProgramChange;
    }
    bool pending(Kind kind) const
    {
        return kind == kMemory ? m_client->hasMemoryRequest() : m_client->hasProgramChangeRequest();
    }

    static void woken(void* self)
    {
        HeldAnswers& held = *static_cast<HeldAnswers*>(self);
        for (const Kind kind : held.kinds())
            if (held.delay(kind) == kAtOnce)
                ProgramChangeWorker::serveNow(held.m_client, request(kind));
    }

    ProgramChangeWorker::Client* m_client;
    Ordering m_ordering;
    double m_since[2] = {-1.0, -1.0};
};

// One instrument in this process, driven as a host playing in real time.
class Session
{
public:
    explicit Session(const Ordering& ordering)
        : m_effect(createPluginInstance(&realTimeHost, instrumentFlavour())),
          m_plugin(static_cast<Zentrova*>(static_cast<AudioEffect*>(m_effect->object))), m_held(m_plugin, ordering)
    {
        dispatch(effOpen);
        dispatch(effSetBlockSize, 0, kBlock);
    }
    ~Session() { m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
        m_held.between(now());
    }

    // Suspended, at the rate, resumed: as a host changes its rate.
    void changeRate(double rate)
    {
        dispatch(effMainsChanged, 0, 0);
        m_rate = rate;
        m_rateSince = m_seconds;
        m_rateStart = m_loudness.size();
        dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
        dispatch(effMainsChanged, 0, 1);
    }

    void setPatch(const ParameterTexts& patch)
    {
        std::vector<unsigned char> chunk = plainChunk(patchDocument("609", patch));
        dispatch(effSetChunk, 1, VstIntPtr(chunk.size()), chunk.data());
    }

    // A value from the host, the parameter by its patch key.
    void set(const std::string& key, const std::string& text)
    {
        int index = 0;
        while (index < kNamedParameterCount && key != parameterNameTable[index].key)
            ++index;
        ASSERT_LT(index, kNamedParameterCount) << key;
        set(index, text.c_str());
    }

    void set(int index, const char* text)
    {
        m_effect->setParameter(m_effect, index,
                               m_plugin->getStateHandler().getEditState().getParameter(index)->valueFromText(text));
        m_held.between(now());
    }

    // Plays on, a MIDI message at the first sample when one is given.
    void play(double seconds, std::vector<VstMidiEvent> midi = {})
    {
        const int frames = int(seconds * m_rate);
        for (int done = 0; done < frames; done += kBlock)
        {
            if (!midi.empty())
            {
                std::vector<unsigned char> storage;
                dispatch(effProcessEvents, 0, 0, eventList(midi, storage));
                midi.clear();
            }
            std::vector<float> left(kBlock), right(kBlock);
            float* outputs[] = {left.data(), right.data()};
            m_effect->processReplacing(m_effect, nullptr, outputs, kBlock);
            for (int i = 0; i < kBlock; ++i)
                m_loudness.push_back(std::max(std::fabs(left[i]), std::fabs(right[i])));
            m_seconds += kBlock / m_rate;
            m_held.between(now());
        }
    }

    // A short note now; answers its second in the stream.
    double strike()
    {
        const double at = now();
        play(0.1, {midiEvent(0, 0x90, 64, 100)});
        play(0.1, {midiEvent(0, 0x80, 64)});
        return at;
    }

    void releaseAll() { m_held.releaseAll(); }

    // Seconds of the stream so far.
    double now() const { return m_seconds; }

    // The loudest sample between two seconds of the stream at the present
    // rate.
    float loudest(double from, double to) const
    {
        const auto at = [this](double second)
        { return std::size_t(std::max(0.0, second - m_rateSince) * m_rate) + m_rateStart; };
        float peak = 0.0f;
        for (std::size_t i = at(from); i < at(to) && i < m_loudness.size(); ++i)
            peak = std::max(peak, m_loudness[i]);
        return peak;
    }

    const Echo& echo() const { return m_plugin->getEffectsSection().getEcho(); }

private:
    AEffect* m_effect;
    Zentrova* m_plugin;
    HeldAnswers m_held;
    double m_rate = 48000.0;
    double m_seconds = 0.0;
    // Where the present rate began, in seconds and in samples.
    double m_rateSince = 0.0;
    std::size_t m_rateStart = 0;
    // Per sample, the louder output.
    std::vector<float> m_loudness;
};

// All echo: the output holds nothing but the repeats.
ParameterTexts wetEcho(const char* tempo, const char* length)
{
    return {{"UnisonMode", "Off"},    {"ChorusLevel", "Off"},      {"DelayLevel", "100"},       {"DelayMixLeft", "100"},
            {"DelayMixRight", "100"}, {"DelayFeedbackLeft", "0"},  {"DelayFeedbackRight", "0"}, {"DelayTempo", tempo},
            {"DelayUnits", "4"},      {"DelayLengthLeft", length}, {"DelayLengthRight", length}};
}

// The note struck at the second repeats after the delay, and not before.
void expectRepeat(const Session& session, double note, double delay, const std::string& what)
{
    const float repeat = session.loudest(note + delay, note + delay + 0.1);
    EXPECT_GT(repeat, 0.02f) << what << ": no repeat at " << delay << " s";
    EXPECT_LT(session.loudest(note + delay / 2, note + delay - 0.01), 1e-3f * repeat)
        << what << ": a repeat before " << delay << " s";
}

class WorkerAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // MIDI program 1: the echo off; program 2: a short echo that sounds.
        writeUserMidiBank(
            home.path(), instrumentDeliverable(),
            {{"Off", {{"DelayLevel", "Off"}, {"DelayTempo", "120"}, {"DelayLengthLeft", "3"}}, 1},
             {"Short",
              {{"DelayLevel", "50"}, {"DelayTempo", "120"}, {"DelayLengthLeft", "3"}, {"DelayLengthRight", "2"}},
              2}});
    }

    TemporaryHome home;
};

// Answers at once, at the next call, a tenth of a second on and a second
// and a half on (within the two seconds a woken echo's memory holds).
constexpr double kLate = 1.5;
const double kWhen[] = {kAtOnce, 0.0, 0.1, kLate};
} // namespace

TEST_F(WorkerAnswers, AfterARateChangeALongEchoRepeatsAtItsDelayWhenTheMemoryComesWithinItsReach)
{
    // 3 s and 6 s: 16 and 32 units at 80 bpm.
    for (const auto& [length, delay] : {std::make_pair("16", 3.0), std::make_pair("32", 6.0)})
        for (const double memory : kWhen)
        {
            const Ordering ordering{memory, 0.0, false};
            Session session(ordering);
            session.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
            session.setPatch(wetEcho("80", length));
            session.dispatch(effMainsChanged, 0, 1);
            session.strike();
            session.play(0.3);
            session.changeRate(96000.0);
            session.play(1.0);
            const double first = session.strike();
            session.play(delay + 0.3);
            expectRepeat(session, first, delay, ::testing::PrintToString(ordering) + ", the first note");
            if (memory == kLate)
            {
                session.releaseAll();
                const double second = session.strike();
                session.play(delay + 0.3);
                expectRepeat(session, second, delay, ::testing::PrintToString(ordering) + ", a later note");
            }
            EXPECT_EQ(session.echo().longestDelay(), std::llround(delay * 2 * 96000.0)) << ordering;
        }
}

TEST_F(WorkerAnswers, AMidiProgramChangeFollowedByTheEchoSetAgainEndsWithTheEchoAtItsNewDelay)
{
    const double delay = 2.5;
    // At the host's rate, and after a rate change (fewer orders there); the
    // program's echo off, or sounding short.
    for (const auto& [rateChange, program] : {std::make_pair(false, 1), std::make_pair(true, 2)})
        for (const double memory : {kAtOnce, 0.1, kLate})
            for (const double programChange : kWhen)
                for (const bool programChangeFirst : {false, true})
                {
                    // The order matters only when both are due together.
                    if (programChangeFirst && memory != programChange)
                        continue;
                    if (rateChange && (memory == 0.1 || programChange == 0.0))
                        continue;
                    const Ordering ordering{memory, programChange, programChangeFirst};
                    const double rate = rateChange ? 96000.0 : 48000.0;
                    Session session(ordering);
                    session.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
                    session.setPatch(wetEcho("80", "16"));
                    session.dispatch(effMainsChanged, 0, 1);
                    session.strike();
                    session.play(0.3);
                    if (rateChange)
                    {
                        session.changeRate(rate);
                        session.play(0.3);
                    }
                    const double asked = session.now();
                    session.play(0.01, {midiEvent(0, 0xC0, program)});
                    // The echo set again, 2.5 s, a few blocks later.
                    for (const auto& [key, text] : wetEcho("120", "20"))
                        session.set(key, text);
                    session.play(0.3);
                    const double first = session.strike();
                    session.play(delay + 0.3);
                    // A program change made after the note restarts the echo,
                    // as any program does.
                    if (programChange < first - asked)
                        expectRepeat(session, first, delay, ::testing::PrintToString(ordering) + ", the first note");
                    // What was still held, given: a note from then on.
                    if (memory == kLate || programChange == kLate)
                    {
                        session.releaseAll();
                        const double second = session.strike();
                        session.play(delay + 0.3);
                        expectRepeat(session, second, delay, ::testing::PrintToString(ordering) + ", a later note");
                    }
                    EXPECT_EQ(session.echo().longestDelay(), std::llround(delay * 2 * rate)) << ordering;
                }
}
