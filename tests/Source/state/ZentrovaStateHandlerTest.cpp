/*
 * Tests the two patch states of ZentrovaStateHandler. A chunk read on a host thread fills the edit
 * state, and toggleState, called at block starts on the audio thread, makes that state the current
 * one the engine plays. RecordingOwner stands in for the owner: it records every engine and editor
 * send under a mutex. It also lets a test pretend the engine still reads a given state, or hold a
 * host thread inside the handler's engineReads question. The tests cover the order of reads and
 * switches, waits that must end, unreadable input, and the exact event sequence sendCurrentState
 * produces.
 */
#include "Source/state/DefaultPatchRecord.h"
#include "Source/state/ZentrovaStateHandler.h"
#include "tests/support/PatchDocuments.h"
#include "tests/support/TimeBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// One send to the engine; operator== lets whole recorded sequences be compared with EXPECT_EQ.
struct EngineEvent
{
    int lane;
    long index;
    EngineValue value;

    bool operator==(const EngineEvent& other) const
    {
        return lane == other.lane && index == other.index && value == other.value;
    }
};

// Records what the states send; safe to call from two threads.
class RecordingOwner : public ZentrovaStateOwner
{
public:
    // The trailing std::int64_t argument is ignored; only lane, index and value are recorded.
    void setPseudoParameter(int lane, long index, EngineValue value, std::int64_t) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_engine.push_back({lane, index, value});
    }
    void setEditorParameter(long tag, float value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_editor.emplace_back(tag, value);
    }
    // Returns a copy taken under the lock, so a test can inspect it while another thread keeps
    // sending.
    std::vector<EngineEvent> engine()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_engine;
    }
    std::vector<std::pair<long, float>> editor()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_editor;
    }
    // Marks that the handler asked, then spins while holdAsking is set, so a test can hold a host
    // read at this point. The answer is true only for the state readByEngine points at.
    bool engineReads(const ZentrovaState& state) const override
    {
        engineAsked = true;
        while (holdAsking)
            std::this_thread::yield();
        return readByEngine.load() == &state;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_engine.clear();
        m_editor.clear();
    }

    // The state whose chord lists the engine still holds.
    std::atomic<const ZentrovaState*> readByEngine{nullptr};
    // Set by every engineReads call; a test clears it, then waits for it to learn that a host read
    // has reached the question.
    mutable std::atomic<bool> engineAsked{false};
    // Keeps the host thread that asks inside its question, and so inside
    // its claim of the state it writes.
    std::atomic<bool> holdAsking{false};

private:
    std::mutex m_mutex;
    std::vector<EngineEvent> m_engine;
    std::vector<std::pair<long, float>> m_editor;
};

// Feeds text to readChunkXml as a plain chunk held in a local byte vector. detach runs after the
// read and before the vector is destroyed at return; patchOnly defaults to true.
bool readDocument(ZentrovaStateHandler& handler, const std::string& text, bool patchOnly = true)
{
    std::vector<unsigned char> bytes = plainChunk(text);
    ChunkBuffer chunk;
    chunk.attach(bytes.data(), bytes.size());
    const bool read = handler.readChunkXml(chunk, patchOnly);
    chunk.detach();
    return read;
}

// Builds a version 609 patch document in which only FilterType is set, to the given choice text.
std::string filterType(const char* type)
{
    return patchDocument("609", {{"FilterType", type}});
}

// Normalised values of the filter choices: choice i of the nine sits at i/8, so Hi Pass, the
// third, is 2/8.
constexpr float kHiPass = 2.0f / 8.0f;
constexpr float kLp2Pole = 3.0f / 8.0f;
constexpr float kBndPass = 1.0f / 8.0f;
// Editor tag on which a switch reports the new current state's modified flag, as
// TheSwitchShowsTheNewStatesModifiedFlag records.
constexpr long kPatchModified = 599;

// owner is declared before handler, so it is built first and destroyed last and outlives the
// handler that holds its address.
class StateHandler : public ::testing::Test
{
protected:
    RecordingOwner owner;
    ZentrovaStateHandler handler{&owner};
};
}

// Before any read both getters return the same state, so an edit reaches the engine at once;
// FilterType's Hi Pass goes out as its choice index 2.
TEST_F(StateHandler, AFreshHandlerPlaysItsFirstStateAtOnce)
{
    EXPECT_EQ(&handler.getEditState(), &handler.getCurrentState());
    EXPECT_TRUE(handler.getCurrentState().m_isCurrent);
    EXPECT_FALSE(handler.isSwitchPending());
    owner.forget();
    handler.getEditState().setParameterValue(0, kHiPass, 2);
    ASSERT_FALSE(owner.engine().empty());
    EXPECT_EQ(owner.engine()[0], (EngineEvent{2, 0, 2}));
}

// The first read moves editing to the other state. Both states must hold the default record's
// values, and the first state's parameters must report them as their defaults.
TEST_F(StateHandler, BothStatesStartFromTheDefaultPatch)
{
    const DefaultPatchRecord& record = DefaultPatchRecord::instance();
    ZentrovaState& first = handler.getCurrentState();
    ASSERT_TRUE(readDocument(handler, patchDocument("609", {})));
    ZentrovaState& second = handler.getEditState();
    ASSERT_NE(&first, &second);
    for (int index = 0; index < kParameterCount; ++index)
    {
        EXPECT_EQ(first.m_patchData.values[index], record.values[index]) << index;
        EXPECT_EQ(second.m_patchData.values[index], record.values[index]) << index;
        EXPECT_EQ(first.getParameter(index)->getDefaultValue(), record.values[index]) << index;
    }
}

// A read fills the edit state and marks a switch pending. The current state and its patch data
// keep FilterType at 0 until toggleState.
TEST_F(StateHandler, AReadShowsTheNewPatchWhileTheEngineKeepsTheOld)
{
    ZentrovaState& playing = handler.getCurrentState();
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    EXPECT_TRUE(handler.isSwitchPending());
    EXPECT_EQ(&handler.getCurrentState(), &playing);
    EXPECT_NE(&handler.getEditState(), &playing);
    EXPECT_EQ(handler.getEditState().getParameter(0)->getValue(), kHiPass);
    EXPECT_EQ(playing.getParameter(0)->getValue(), 0.0f);
    EXPECT_EQ(playing.m_patchData.values[0], 0.0f);
}

// Right after a switch the engine still reads the state it played: a read
// on another thread waits for it to let go, then goes into that state.
TEST_F(StateHandler, AReadWaitsWhileTheEngineStillReadsThePreviousState)
{
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    ZentrovaState& previous = handler.getCurrentState();
    ASSERT_TRUE(handler.toggleState());
    // Pretends the engine still holds the state it just left, which is the state the next read
    // would write.
    owner.readByEngine = &previous;
    std::atomic<bool> read{false};
    std::thread host([&] { read = readDocument(handler, filterType("Bnd Pass")); });
    // After 30 ms the read must still be blocked, and editing must still be on the current state.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(read.load());
    EXPECT_EQ(&handler.getEditState(), &handler.getCurrentState());
    // Releasing the engine lets the read finish, into the previous state.
    owner.readByEngine = nullptr;
    host.join();
    EXPECT_TRUE(read.load());
    EXPECT_EQ(&handler.getEditState(), &previous);
    ASSERT_TRUE(handler.toggleState());
    EXPECT_EQ(handler.getCurrentState().getParameter(0)->getValue(), kBndPass);
}

// The audio thread's switch takes no lock: while a host thread still writes
// the state to be switched to, it answers at once and leaves the switch for
// a later block.
TEST_F(StateHandler, TheSwitchNeverWaitsForAHostWrite)
{
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    ASSERT_TRUE(handler.toggleState());
    ASSERT_TRUE(readDocument(handler, filterType("LP 2 Pole")));
    ZentrovaState& pending = handler.getEditState();
    // The next read claims the pending state, then waits inside its claim.
    owner.holdAsking = true;
    owner.engineAsked = false;
    std::thread host([&] { readDocument(handler, filterType("Bnd Pass")); });
    // Waits until the host read is inside engineReads, holding its claim on the pending state.
    while (!owner.engineAsked.load())
        std::this_thread::yield();
    bool switched = true;
    // endsUnaided must see the switch return by itself; its second function releases the hold,
    // which matters only if the switch blocked.
    EXPECT_TRUE(endsUnaided([&] { switched = handler.toggleState(); }, [&] { owner.holdAsking = false; }))
        << "the switch waited for the host's write";
    // The switch gives up rather than waiting, and stays pending for the next block.
    EXPECT_FALSE(switched);
    EXPECT_TRUE(handler.isSwitchPending());
    owner.holdAsking = false;
    host.join();
    ASSERT_TRUE(handler.toggleState());
    // The pending state becomes current holding Bnd Pass, the later read, not LP 2 Pole.
    EXPECT_EQ(&handler.getCurrentState(), &pending);
    EXPECT_EQ(pending.getParameter(0)->getValue(), kBndPass) << "the whole of the last read";

    // setDefaultPatch also goes through the edit state and a pending switch instead of changing
    // what plays.
    handler.setDefaultPatch();
    EXPECT_EQ(handler.editPatchName(), DefaultPatchRecord::instance().name);
    ASSERT_TRUE(handler.isSwitchPending()) << "played from the next block, as a read is";
    ASSERT_TRUE(handler.toggleState());
    EXPECT_EQ(handler.getCurrentState().getParameter(0)->getValue(), DefaultPatchRecord::instance().values[0]);
}

// A host that stops processing in the middle of a switch does not hang the
// reads of its other threads.
TEST_F(StateHandler, TheWaitForTheEngineIsBounded)
{
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    ZentrovaState& previous = handler.getCurrentState();
    ASSERT_TRUE(handler.toggleState());
    // The engine never lets go, until the watchdog has it do so.
    owner.readByEngine = &previous;
    bool read = false;
    // If the read never ends by itself, the second function releases the engine, so the test fails
    // instead of hanging.
    EXPECT_TRUE(endsUnaided([&] { read = readDocument(handler, filterType("Bnd Pass")); },
                            [&] { owner.readByEngine = nullptr; }))
        << "the read waited for the engine without end";
    EXPECT_TRUE(read);
}

// Reads between blocks overwrite the one edit state, so a single toggle plays the last read and a
// second toggle finds nothing to do.
TEST_F(StateHandler, TwoReadsBeforeABlockMakeOneSwitchToTheSecond)
{
    ZentrovaState& playing = handler.getCurrentState();
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    ASSERT_TRUE(readDocument(handler, filterType("LP 2 Pole")));
    EXPECT_TRUE(handler.toggleState());
    EXPECT_FALSE(handler.isSwitchPending());
    EXPECT_FALSE(handler.toggleState()) << "nothing left to switch";
    EXPECT_EQ(&handler.getEditState(), &handler.getCurrentState());
    EXPECT_NE(&handler.getCurrentState(), &playing);
    EXPECT_EQ(handler.getCurrentState().getParameter(0)->getValue(), kLp2Pole);
}

// The switch sends exactly one editor event: the new current state's modified flag, 1.0 on
// kPatchModified.
TEST_F(StateHandler, TheSwitchShowsTheNewStatesModifiedFlag)
{
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    handler.getEditState().m_modified = true;
    owner.forget();
    ASSERT_TRUE(handler.toggleState());
    EXPECT_TRUE(handler.getCurrentState().m_isCurrent);
    EXPECT_EQ(owner.editor(), (std::vector<std::pair<long, float>>{{kPatchModified, 1.0f}}));
}

// The two states alternate: after a switch, the old current state keeps its patch and receives the
// next read.
TEST_F(StateHandler, ThePreviousStateKeepsItsPatchAndTakesTheNextRead)
{
    ZentrovaState& first = handler.getCurrentState();
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    ZentrovaState& second = handler.getEditState();
    ASSERT_TRUE(handler.toggleState());
    EXPECT_EQ(first.getParameter(0)->getValue(), 0.0f);
    ASSERT_TRUE(readDocument(handler, filterType("LP 2 Pole")));
    EXPECT_EQ(&handler.getEditState(), &first);
    EXPECT_EQ(&handler.getCurrentState(), &second);
    EXPECT_EQ(second.getParameter(0)->getValue(), kHiPass);
}

TEST_F(StateHandler, AnUnreadableChunkNeitherChangesNorSwitches)
{
    ASSERT_TRUE(readDocument(handler, filterType("Hi Pass")));
    ASSERT_TRUE(handler.toggleState());
    ZentrovaState& playing = handler.getCurrentState();
    // Well-formed XML without a patch and text that is not XML both fail, which leaves the edit
    // state current and nothing to switch.
    EXPECT_FALSE(readDocument(handler, "<zentrova version=\"609\"><status selected_bank=\"x/\" /></zentrova>"));
    EXPECT_FALSE(readDocument(handler, "garbage"));
    EXPECT_FALSE(handler.isSwitchPending());
    EXPECT_EQ(&handler.getEditState(), &playing);
    EXPECT_FALSE(handler.toggleState());
    EXPECT_EQ(&handler.getCurrentState(), &playing);
    EXPECT_EQ(playing.getParameter(0)->getValue(), kHiPass);
}

TEST_F(StateHandler, SendingTheCurrentStateFramesEveryValueAsAProgramLoad)
{
    ASSERT_TRUE(readDocument(handler, patchDocument("609", {{"FilterType", "Hi Pass"}, {"LFO2Sync", "Free"}})));
    ASSERT_TRUE(handler.toggleState());
    owner.forget();
    handler.sendCurrentState(3);
    const std::vector<EngineEvent> events = owner.engine();
    ZentrovaState& state = handler.getCurrentState();
    // The events open with index 594 set to 1 and 595 set to 0. Every parameter's engine value
    // follows in index order, then the extra events below, and finally 594 set to 0.
    std::vector<EngineEvent> expected = {{3, 594, 1}, {3, 595, 0}};
    for (int index = 0; index < kParameterCount; ++index)
        expected.push_back({3, index, state.getParameter(index)->getEngineValue()});
    // The switch rules resend both LFO rates in the mode their sync chose.
    expected.push_back({3, 59, state.getParameter(59)->getEngineValue()});
    expected.push_back({3, 63, state.getParameter(63)->getEngineValue()});
    expected.push_back({3, 594, 0});
    EXPECT_EQ(events, expected);
    // events[2] is FilterType, after the two opening events, and Hi Pass goes out as index 2.
    EXPECT_EQ(events[2].value, 2) << "a choice travels as its index";
    // LFO1Rate (59) and LFO2Rate (63) differ because their syncs differ; LFO2Sync is set to Free
    // here.
    EXPECT_NE(events[59 + 2].value, events[63 + 2].value) << "Midi-RT counts cycles, Free sends hertz";
    EXPECT_TRUE(owner.editor().empty());
}

// KeyboardHold, index 40, keeps its value through a send and is sent exactly once, as 1.
TEST_F(StateHandler, SendingDuringAProgramLoadKeepsKeyboardHold)
{
    ASSERT_TRUE(readDocument(handler, patchDocument("609", {{"KeyboardHold", "On"}, {"ChordMemory", "On"}})));
    ASSERT_TRUE(handler.toggleState());
    handler.getCurrentState().getParameter(40)->setValue(1.0f);
    owner.forget();
    handler.sendCurrentState(0);
    EXPECT_EQ(handler.getCurrentState().getParameter(40)->getValue(), 1.0f);
    std::vector<EngineValue> hold;
    for (const EngineEvent& event : owner.engine())
        if (event.index == 40)
            hold.push_back(event.value);
    EXPECT_EQ(hold, std::vector<EngineValue>{1});
}

// A host thread reads chunks while the audio thread switches at block starts:
// the audio thread never sees a half-read state, and the last read wins.
TEST_F(StateHandler, ReadsAndSwitchesOnTwoThreads)
{
    const std::vector<std::string> documents = {filterType("Hi Pass"), filterType("LP 2 Pole")};
    std::atomic<bool> reading{true};
    std::atomic<int> switches{0};
    // Plays the audio thread: it toggles only when a switch is pending, checks the new state and
    // sends it, as a block start would.
    std::thread audio([&] {
        while (reading.load())
        {
            if (handler.isSwitchPending() && handler.toggleState())
            {
                // A state just made current holds one whole document.
                const float type = handler.getCurrentState().getParameter(0)->getValue();
                EXPECT_TRUE(type == kHiPass || type == kLp2Pole) << type;
                EXPECT_EQ(handler.getCurrentState().m_patchData.values[0], type);
                handler.sendCurrentState(0);
                ++switches;
            }
            std::this_thread::yield();
        }
    });
    // 200 reads alternate the two documents; the last, read 199, is LP 2 Pole, which the final
    // checks expect.
    for (int read = 0; read < 200; ++read)
    {
        ASSERT_TRUE(readDocument(handler, documents[read % 2]));
        // Now and then let a block pass before the next read.
        while (read % 20 == 0 && handler.isSwitchPending())
            std::this_thread::yield();
    }
    reading = false;
    audio.join();
    // A read may land after the audio thread stopped; one last toggle plays it.
    if (handler.isSwitchPending())
    {
        ASSERT_TRUE(handler.toggleState());
    }
    EXPECT_GT(switches.load(), 0);
    EXPECT_EQ(handler.getCurrentState().getParameter(0)->getValue(), kLp2Pole);
    EXPECT_EQ(&handler.getEditState(), &handler.getCurrentState());
}
