/*
 * Each test drives a keyboard handler through the Harness: send queues controls and events, run
 * processes them, notes() and amp() give the posted note and amp events, and clearOutput drops
 * them. ArpeggioBench wraps these: arpeggio sets the order, octave direction and mode, press
 * returns the notes that start at once, and clock steps the arpeggio block by block and collects
 * the notes each step starts. The tests compare those sequences across modes, enabled octaves,
 * play order, voice functions, hold and channels.
 */
#include "tests/Source/Voices/KeyboardHandlerHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace keyboard_test;

namespace
{
// A keyboard handler and the arpeggio's controls.
class ArpeggioBench : public Harness
{
public:
    // Arpeggio mode, octave direction (0 up .. 3 random) and pitch order,
    // octave 0 only.
    void arpeggio(std::int64_t mode, std::int64_t direction = 0, bool pitchOrder = true)
    {
        // Order 0 steps by pitch, 1 by the order the keys were pressed.
        send(kArpeggioOrder, pitchOrder ? 0 : 1);
        send(kArpeggioOctDir, direction);
        send(kArpeggio, mode);
        run();
        // Clearing here keeps whatever the control changes posted out of the next check.
        clearOutput();
    }

    // Keys pressed together; returns the notes started at once.
    std::vector<int> press(std::initializer_list<int> keys, int channel = 0)
    {
        for (int key : keys)
            noteOn(channel, key);
        run();
        return startedNotes(notes());
    }

    // The notes started by each of count clock gate-ons, one per block.
    std::vector<int> clock(int count)
    {
        std::vector<int> played;
        for (int i = 0; i < count; ++i)
        {
            send(EventCode::ClockGateOn, 0, 8);
            run();
            const std::vector<int> started = startedNotes(notes());
            played.insert(played.end(), started.begin(), started.end());
            amp();
            send(EventCode::ClockGateOff, 0, 40);
            run();
            clearOutput();
        }
        return played;
    }
};

class Arpeggio : public ::testing::Test, public ArpeggioBench
{
};
} // namespace

TEST_F(Arpeggio, UpPlaysTheFirstKeyAtOnceAndTheOthersOnTheClock)
{
    arpeggio(1);
    // Up mode plays the lowest key on the press; the clock then goes on to 64 and 67 and wraps to
    // 60.
    EXPECT_EQ(press({60, 64, 67}), std::vector<int>{60});
    EXPECT_EQ(clock(6), (std::vector<int>{64, 67, 60, 64, 67, 60}));
}

TEST_F(Arpeggio, UpClimbsThroughTheEnabledOctaves)
{
    send(kArpeggioOctP1, 1);
    arpeggio(1);
    EXPECT_EQ(press({60, 64, 67}), std::vector<int>{60});
    // With octave +1 enabled the climb goes 60, 64, 67, then the same keys 12 higher, before
    // wrapping.
    EXPECT_EQ(clock(7), (std::vector<int>{64, 67, 72, 76, 79, 60, 64}));
}

TEST_F(Arpeggio, DownWalksFromTheHighestKey)
{
    arpeggio(2);
    press({60, 64, 67});
    EXPECT_EQ(clock(5), (std::vector<int>{67, 64, 60, 67, 64}));
}

TEST_F(Arpeggio, DownOctavesStartAtTheHighest)
{
    send(kArpeggioOctM1, 1);
    send(kArpeggioOctP1, 1);
    arpeggio(2, 1);
    // Octaves -1, 0 and +1 are enabled; the first note is 72 and each later step falls to the next
    // lower note, then wraps up to 76.
    EXPECT_EQ(press({60, 64}), std::vector<int>{72});
    EXPECT_EQ(clock(6), (std::vector<int>{64, 60, 52, 48, 76, 72}));
}

TEST_F(Arpeggio, UpAndDownBouncesAcrossOctavesWithTheNotes)
{
    send(kArpeggioOctP1, 1);
    arpeggio(3, 2);
    EXPECT_EQ(press({60, 64, 67}), std::vector<int>{60});
    // Up-and-down climbs to 79 and turns without playing either end twice: 79, 76, 72 on the way
    // down.
    EXPECT_EQ(clock(11), (std::vector<int>{64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}));
}

TEST_F(Arpeggio, UpAndDownWithOneOctaveTurnsAtBothEnds)
{
    arpeggio(3);
    press({60, 64, 67});
    EXPECT_EQ(clock(6), (std::vector<int>{64, 67, 64, 60, 64, 67}));
}

TEST_F(Arpeggio, ASingleHeldKeyAlternatesOctavesInUpAndDown)
{
    send(kArpeggioOctP1, 1);
    arpeggio(3);
    EXPECT_EQ(press({60}), std::vector<int>{60});
    // One key with octaves 0 and +1 alternates between 60 and 72.
    EXPECT_EQ(clock(4), (std::vector<int>{72, 60, 72, 60}));
}

TEST_F(Arpeggio, PlayOrderFollowsTheOrderTheKeysWerePressed)
{
    arpeggio(1, 0, false);
    // In play order, 67, pressed first, starts, and the steps follow the press order 60, 64, 67.
    EXPECT_EQ(press({67, 60, 64}), std::vector<int>{67});
    EXPECT_EQ(clock(4), (std::vector<int>{60, 64, 67, 60}));

    // The same keys pressed in the same order on a bare Harness with pitch order give the steps in
    // pitch order.
    Harness other;
    other.send(kArpeggioOrder, 0);
    other.send(kArpeggio, 1);
    for (int key : {67, 60, 64})
        other.noteOn(0, key);
    other.run();
    other.clearOutput();
    std::vector<int> played;
    for (int i = 0; i < 3; ++i)
    {
        other.send(EventCode::ClockGateOn, 0);
        other.run();
        const std::vector<int> started = startedNotes(other.notes());
        played.insert(played.end(), started.begin(), started.end());
    }
    EXPECT_EQ(played, (std::vector<int>{60, 64, 67})) << "pitch order";
}

TEST_F(Arpeggio, RandomStaysOnHeldKeysInEnabledOctavesAndRepeatsInEveryNewHandler)
{
    send(kArpeggioOctM1, 1);
    send(kArpeggioOctP2, 1);
    // Random mode with random octave direction, octaves -1, 0 and +2 enabled.
    arpeggio(4, 3);
    press({60, 63, 67});
    const std::vector<int> first = clock(40);

    std::set<int> allowed;
    for (int key : {60, 63, 67})
        for (int octave : {-1, 0, 2})
            allowed.insert(key + 12 * octave);
    std::set<int> seen;
    for (int note : first)
    {
        EXPECT_TRUE(allowed.count(note)) << note;
        seen.insert(note);
    }
    // More than three distinct notes show that the octave also varies, not only the key.
    EXPECT_GT(seen.size(), 3u);

    // Another handler plays the same, whatever this one drew.
    ArpeggioBench other;
    other.send(kArpeggioOctM1, 1);
    other.send(kArpeggioOctP2, 1);
    other.arpeggio(4, 3);
    other.press({60, 63, 67});
    // A second handler draws the same 40 notes, so the random sequence starts from the same state
    // in every new handler.
    EXPECT_EQ(other.clock(40), first);
}

TEST_F(Arpeggio, NotesAboveTheKeyboardFoldDownByOctaves)
{
    send(kArpeggioOctP2, 1);
    arpeggio(1, 1);
    // Key 110 two octaves up is 134, above 127, so it folds down one octave to 122.
    EXPECT_EQ(press({110}), std::vector<int>{122});
    EXPECT_EQ(clock(2), (std::vector<int>{110, 122}));
}

TEST_F(Arpeggio, MonoGatesOnceAndChangesNotesUnderTheOpenGate)
{
    arpeggio(1);
    noteOn(0, 60);
    noteOn(0, 64);
    run();
    // Mono: two keys give one gate-on.
    EXPECT_EQ(withCode(amp(), EventCode::GateOn).size(), 1u);
    clearOutput();
    for (int i = 0; i < 3; ++i)
        send(EventCode::ClockGateOn, 0, 10 * i);
    run();
    // The first clock step opens the phrase once more; later ones only move
    // the note.
    EXPECT_EQ(withCode(amp(), EventCode::GateOn).size(), 1u);
    EXPECT_EQ(startedNotes(notes()), (std::vector<int>{64, 60, 64}));
}

TEST_F(Arpeggio, ClockedTriggeringRetriggersEveryStep)
{
    send(kTriggering, 2);
    arpeggio(1);
    press({60, 64});
    for (int i = 0; i < 3; ++i)
        send(EventCode::ClockGateOn, 0, 10 * i);
    run();
    EXPECT_EQ(withCode(amp(), EventCode::GateOn).size(), 3u);
}

TEST_F(Arpeggio, PolyStepsReleaseThePreviousNote)
{
    apply(kFunction, kPoly8);
    arpeggio(1);
    EXPECT_EQ(press({60, 64}), std::vector<int>{60});
    // The first step takes over the group still sounding 60.
    send(EventCode::ClockGateOn, 0);
    run();
    std::vector<Posted> out = notes();
    EXPECT_EQ(startedNotes(out), std::vector<int>{64});
    EXPECT_EQ(withCode(out, EventCode::NoteStart)[0].group(), 0);
    EXPECT_TRUE(withCode(out, EventCode::GateOn).empty());
    clearOutput();
    // Later steps: a note-off for the last note, a note-on for the next.
    send(EventCode::ClockGateOn, 0);
    run();
    out = notes();
    EXPECT_EQ(startedNotes(out), std::vector<int>{60});
    const std::vector<Posted> offs = withCode(amp(), EventCode::GateOff);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].group(), 0);
    EXPECT_EQ(withCode(out, EventCode::GateOn).size(), 1u);
}

TEST_F(Arpeggio, ReleasingEveryKeyReleasesTheArpeggiatedNote)
{
    for (std::int64_t function : {kMono, kPoly8, kDuo})
    {
        apply(kFunction, function);
        arpeggio(1);
        press({60, 64});
        clock(1);
        noteOff(0, 60);
        noteOff(0, 64);
        run();
        EXPECT_EQ(withCode(amp(), EventCode::GateOff).size(), 1u) << function;
        clearOutput();
        EXPECT_TRUE(clock(3).empty()) << function;
        EXPECT_TRUE(amp().empty()) << function;
        // Turns the arpeggio off before the next voice function is tried.
        arpeggio(0);
    }
}

TEST_F(Arpeggio, SwitchingOffInPolyReleasesThePlayedNote)
{
    apply(kFunction, kPoly8);
    send(kArpeggioOctP1, 1);
    arpeggio(1);
    press({60});
    clock(1); // 72 now sounds, a note no key holds
    send(kArpeggio, 0);
    run();
    // Switching the arpeggio off releases the note it played, even though no key holds it.
    EXPECT_EQ(withCode(amp(), EventCode::GateOff).size(), 1u);
}

TEST_F(Arpeggio, HoldKeepsTheArpeggioGoingAndANewKeyStartsAnother)
{
    // With keyboard hold, releasing the keys sends no gate-off and the arpeggio keeps stepping.
    apply(kKeyboardHold, 1);
    arpeggio(1);
    press({60, 64});
    noteOff(0, 60);
    noteOff(0, 64);
    run();
    EXPECT_TRUE(withCode(amp(), EventCode::GateOff).empty());
    clearOutput();
    EXPECT_EQ(clock(3), (std::vector<int>{64, 60, 64}));
    // A key pressed after all were let go starts a new arpeggio of that key alone, with one sound
    // in the list.
    EXPECT_EQ(press({50}), std::vector<int>{50});
    EXPECT_EQ(handler.getSoundList(0).getCount(), 1);
    // With one key and octave 0 only, a step starts no new note.
    EXPECT_EQ(clock(2), (std::vector<int>{}));
    press({53});
    EXPECT_EQ(clock(2), (std::vector<int>{53, 50}));
}

TEST_F(Arpeggio, EveryChannelArpeggiatesItsOwnKeys)
{
    // Channel 0's notes play in group 0 and channel 5's in group 5; one clock step moves both
    // arpeggios.
    arpeggio(1);
    press({60, 64}, 0);
    press({40, 43}, 5);
    send(EventCode::ClockGateOn, 0);
    run();
    const std::vector<Posted> started = withCode(notes(), EventCode::NoteStart);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].group(), 0);
    EXPECT_EQ(started[0].note(), 64);
    EXPECT_EQ(started[1].group(), 5);
    EXPECT_EQ(started[1].note(), 43);
}
