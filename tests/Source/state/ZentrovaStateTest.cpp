/*
 * Tests ZentrovaState through a stub owner that records every engine and editor notification, so
 * each test can tell which changes a state only stores, which it forwards, and which it keeps
 * silent. A helper fixture builds a state that is already current and has an emptied record.
 * Casting helpers reach the concrete parameter types so tests can inspect modes and ranges. The
 * cases cover the default patch, the change threshold, MIDI-driven changes, switch rules that tie
 * one parameter's mode or range to another, texts built from stored values, and XML chunks read
 * against a one-patch library owner. Death tests check that each method asserts an owner before
 * reaching it.
 */
#include "tests/Source/parameters/ParameterTestHelpers.h"
#include "Source/parameters/FloatIntParameter.h"
#include "Source/parameters/FloatParameter.h"
#include "Source/parameters/ModalFloatParameter.h"
#include "Source/state/ZentrovaState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One captured setPseudoParameter call; events are appended in call order, so index 0 is always
// the first notification.
struct EngineEvent
{
    // Carries the lane argument of setParameterValue unchanged; the MIDI path arrives with lane 0
    // in these tests.
    int lane;
    long index;
    EngineValue value;
    // Zero for every setParameterValue call checked here; the MIDI path passes its own time
    // argument through, as 17 below.
    std::int64_t time;
};

struct EditorEvent
{
    // Either a parameter index, as KeyboardHold for the chord memory rule, or kPatchModified for
    // the modified flag.
    long tag;
    float value;
};

// Appends each notification and forwards nothing, so a test can assert both the count and the
// order of what the state sent.
class RecordingOwner : public ZentrovaStateOwner
{
public:
    void setPseudoParameter(int lane, long index, EngineValue value, std::int64_t time) override
    {
        engine.push_back({lane, index, value, time});
    }
    void setEditorParameter(long tag, float value) override { editor.push_back({tag, value}); }
    // Drops earlier notifications so later asserts see only calls made after this point.
    void forget()
    {
        engine.clear();
        editor.clear();
    }

    std::vector<EngineEvent> engine;
    std::vector<EditorEvent> editor;
};

// Editor tag that carries the modified flag, sent with 1.0 when the patch is modified and 0.0 when
// not.
constexpr long kPatchModified = 599;

// Normalised value of entry index among count choices, e.g. choice(7, 9) = 7 / 8 = 0.875 and
// choice(3, 11) = 0.3; count must be at least 2.
float choice(int index, int count)
{
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

// A state the engine plays, with the owner's record emptied.
struct CurrentState
{
    // owner is declared before state, so it is constructed first and state receives the address of
    // a built object; setCurrent sends the modified flag, which forget then clears.
    CurrentState() : state(&owner)
    {
        state.setCurrent();
        owner.forget();
    }
    RecordingOwner owner;
    ZentrovaState state;
};

// A reference dynamic_cast throws std::bad_cast if the parameter has another type, so callers pass
// only indices known to hold that type.
FloatIntParameter& floatInt(ZentrovaState& state, int index)
{
    return dynamic_cast<FloatIntParameter&>(*state.getParameter(index));
}

ModalFloatParameter& modal(ZentrovaState& state, int index)
{
    return dynamic_cast<ModalFloatParameter&>(*state.getParameter(index));
}
}

// The constructor copies the default record into the stored values, the live values and the
// defaults, and notifies nobody.
TEST(ZentrovaState, NewStateHoldsTheDefaultPatch)
{
    RecordingOwner owner;
    ZentrovaState state(&owner);
    const DefaultPatchRecord& record = DefaultPatchRecord::instance();
    for (int index = 0; index < kParameterCount; ++index)
    {
        EXPECT_EQ(state.m_patchData.values[index], record.values[index]);
        EXPECT_EQ(state.getParameter(index)->getValue(), record.values[index]);
        EXPECT_EQ(state.getParameter(index)->getDefaultValue(), record.values[index]);
    }
    EXPECT_EQ(state.m_patchData.name, "Default");
    // The stored patch is named "Default" while the info name stays empty; the info still gets a
    // non-nil uuid.
    EXPECT_EQ(state.m_patchInfo.name, "");
    EXPECT_FALSE(isNilUuid(state.m_patchInfo.uuid));
    EXPECT_EQ(state.m_programIndex, 0);
    EXPECT_FALSE(state.m_notInLibrary);
    EXPECT_FALSE(state.m_isCurrent);
    EXPECT_FALSE(state.m_modified);
    EXPECT_TRUE(owner.engine.empty());
    EXPECT_TRUE(owner.editor.empty());
    // Valid indices run from 0 to kParameterCount - 1; outside that range getParameter returns
    // null.
    EXPECT_EQ(state.getParameter(-1), nullptr);
    EXPECT_EQ(state.getParameter(kParameterCount), nullptr);
}

TEST(ZentrovaState, NewStateTextsFollowItsSwitches)
{
    // A null owner is enough here because nothing in this test notifies.
    ZentrovaState state(nullptr);
    // Modes after construction already match the switch rules for the default patch.
    EXPECT_TRUE(floatInt(state, Param::Tempo).isIntMode());
    EXPECT_TRUE(floatInt(state, Param::LFO1Rate).isIntMode());
    EXPECT_EQ(dynamic_cast<FloatParameter&>(*state.getParameter(Param::FilterSep)).getMinimum(), 0.0f);
    EXPECT_EQ(modal(state, Param::AuxModAmount).getMode(), 5);
    EXPECT_EQ(modal(state, Param::Controller1Amount).getMode(), 1);
}

// A change of 5e-8 and a NaN both count as no change: nothing is stored, nobody is told and the
// patch stays unmodified.
TEST(ZentrovaState, TinyChangesAreIgnored)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    float before = state.m_patchData.values[Param::FilterQ];
    state.setParameterValue(Param::FilterQ, before + 5e-8f, 2);
    state.setParameterValue(Param::FilterQ, std::nanf(""), 2);
    EXPECT_EQ(state.m_patchData.values[Param::FilterQ], before);
    EXPECT_TRUE(current.owner.engine.empty());
    EXPECT_TRUE(current.owner.editor.empty());
    EXPECT_FALSE(state.m_modified);
}

// On a current state one change gives exactly one engine event, with the caller's lane and time 0,
// plus the first modified flag for the editor.
TEST(ZentrovaState, ChangeOfACurrentStateReachesEngineAndEditor)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::FilterQ, 0.5f, 2);
    EXPECT_EQ(state.m_patchData.values[Param::FilterQ], 0.5f);
    EXPECT_EQ(state.getParameter(Param::FilterQ)->getValue(), 0.5f);
    ASSERT_EQ(current.owner.engine.size(), 1u);
    EXPECT_EQ(current.owner.engine[0].lane, 2);
    EXPECT_EQ(current.owner.engine[0].index, Param::FilterQ);
    EXPECT_EQ(engineValueAsFloat(current.owner.engine[0].value), 0.5f);
    EXPECT_EQ(current.owner.engine[0].time, 0);
    ASSERT_EQ(current.owner.editor.size(), 1u);
    EXPECT_EQ(current.owner.editor[0].tag, kPatchModified);
    EXPECT_EQ(current.owner.editor[0].value, 1.0f);
    EXPECT_TRUE(state.m_modified);

    // Only the first change tells the editor.
    current.owner.forget();
    // Volume's engine value is not the normalised 0.5: the test expects the gain 10^(-27/20),
    // about 0.0447, so 0.5 maps to -27 dB.
    state.setParameterValue(Param::Volume, 0.5f, 1);
    ASSERT_EQ(current.owner.engine.size(), 1u);
    EXPECT_EQ(current.owner.engine[0].lane, 1);
    EXPECT_FLOAT_EQ(engineValueAsFloat(current.owner.engine[0].value), std::pow(10.0f, -27.0f / 20.0f));
    EXPECT_TRUE(current.owner.editor.empty());
}

// A state that is not current stores the value, updates the display and marks itself modified, but
// sends no notification.
TEST(ZentrovaState, ChangeOfAnotherStateIsOnlyStored)
{
    RecordingOwner owner;
    ZentrovaState state(&owner);
    state.setParameterValue(Param::FilterType, choice(7, 9), 2);
    EXPECT_EQ(state.m_patchData.values[Param::FilterType], choice(7, 9));
    EXPECT_EQ(displayOf(*state.getParameter(Param::FilterType)), "LP // HP");
    EXPECT_TRUE(state.m_modified);
    EXPECT_TRUE(owner.engine.empty());
    EXPECT_TRUE(owner.editor.empty());
    // No switch rule runs either.
    EXPECT_EQ(dynamic_cast<FloatParameter&>(*state.getParameter(Param::FilterSep)).getMinimum(), 0.0f);
}

// setCurrent sends the modified flag whatever it holds: 0.0 for a fresh state and 1.0 for one
// edited while not current.
TEST(ZentrovaState, SetCurrentShowsTheModifiedFlag)
{
    RecordingOwner owner;
    ZentrovaState state(&owner);
    state.setCurrent();
    EXPECT_TRUE(state.m_isCurrent);
    ASSERT_EQ(owner.editor.size(), 1u);
    EXPECT_EQ(owner.editor[0].tag, kPatchModified);
    EXPECT_EQ(owner.editor[0].value, 0.0f);

    ZentrovaState other(&owner);
    other.setParameterValue(Param::GateTime, 0.2f, 2);
    owner.forget();
    other.setCurrent();
    ASSERT_EQ(owner.editor.size(), 1u);
    EXPECT_EQ(owner.editor[0].value, 1.0f);
}

// MIDI 127 maps to the top of the range, 1.0. The engine event uses lane 0 and takes its time from
// the third argument, 17. Unlike setParameterValue, no modified flag goes to the editor, yet
// m_modified is still set.
TEST(ZentrovaState, LearnedControllerStoresAndMarksEvenWithoutChange)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterViaMidi(Param::FilterDrive, 127, 17);
    EXPECT_EQ(state.m_patchData.values[Param::FilterDrive], 1.0f);
    EXPECT_EQ(state.getParameter(Param::FilterDrive)->getValue(), 1.0f);
    ASSERT_EQ(current.owner.engine.size(), 1u);
    EXPECT_EQ(current.owner.engine[0].lane, 0);
    EXPECT_EQ(current.owner.engine[0].time, 17);
    // The drive works normalised.
    EXPECT_EQ(engineValueAsFloat(current.owner.engine[0].value), 1.0f);
    EXPECT_TRUE(current.owner.editor.empty());
    EXPECT_TRUE(state.m_modified);

    RecordingOwner owner;
    ZentrovaState other(&owner);
    // OscMix defaults to MIDI 64 (see the next test), so sending 64 leaves the value unchanged yet
    // still marks the patch modified.
    float value = other.m_patchData.values[Param::OscMix];
    other.setParameterViaMidi(Param::OscMix, 64, 0);
    EXPECT_EQ(other.m_patchData.values[Param::OscMix], value);
    EXPECT_TRUE(other.m_modified);
    EXPECT_TRUE(owner.engine.empty());
}

// getMidiValue maps the stored value onto 0 to 127, and returns 0 for an index outside the table,
// as 999 here.
TEST(ZentrovaState, MidiValueOfAParameter)
{
    ZentrovaState state(nullptr);
    EXPECT_EQ(state.getMidiValue(Param::OscMix), 64);
    EXPECT_EQ(state.getMidiValue(Param::GateTime), 127);
    EXPECT_EQ(state.getMidiValue(Param::NoiseMix), 1);
    EXPECT_EQ(state.getMidiValue(999), 0);
}

// Out-of-range indices are dropped before any notification or modified mark, on both the value
// path and the MIDI path.
TEST(ZentrovaState, IndicesOutsideTheTableAreIgnored)
{
    CurrentState current;
    current.state.setParameterValue(-1, 0.5f, 2);
    current.state.setParameterValue(kParameterCount, 0.5f, 2);
    current.state.setParameterViaMidi(kParameterCount, 10, 0);
    EXPECT_TRUE(current.owner.engine.empty());
    EXPECT_FALSE(current.state.m_modified);
}

// TempoExternal 0 takes Tempo out of its integer beat mode into float bpm, so the same stored
// value shows "16" bpm.
TEST(ZentrovaState, TempoSourceSwitchesTempoBetweenBpmAndBeats)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::TempoExternal, 0.0f, 2);
    EXPECT_FALSE(floatInt(state, Param::Tempo).isIntMode());
    EXPECT_EQ(labelOf(*state.getParameter(Param::Tempo)), "bpm");
    EXPECT_EQ(displayOf(*state.getParameter(Param::Tempo)), "16");
    // Nobody hears of the mode change itself.
    ASSERT_EQ(current.owner.engine.size(), 1u);
    EXPECT_EQ(current.owner.engine[0].index, Param::TempoExternal);

    // In bpm mode 0.5 shows 111. Switching the source back to 1 returns Tempo to the integer mode,
    // with the "Bts/Bar" label.
    state.setParameterValue(Param::Tempo, 0.5f, 2);
    EXPECT_EQ(displayOf(*state.getParameter(Param::Tempo)), "111");
    state.setParameterValue(Param::TempoExternal, 1.0f, 2);
    EXPECT_EQ(displayOf(*state.getParameter(Param::Tempo)), "33");
    EXPECT_EQ(labelOf(*state.getParameter(Param::Tempo)), "Bts/Bar");
}

// Sync entry 3 takes the rate out of integer mode. The engine hears the sync first, as its choice
// index 3, and then the rate's float value on the same lane, so the rule does notify here, unlike
// the tempo rule.
TEST(ZentrovaState, LfoSyncFromClockOnCountsCyclesPerBar)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::LFO1Sync, choice(3, 11), 2); // "Lock-RT"
    EXPECT_FALSE(floatInt(state, Param::LFO1Rate).isIntMode());
    ASSERT_EQ(current.owner.engine.size(), 2u);
    EXPECT_EQ(current.owner.engine[0].index, Param::LFO1Sync);
    EXPECT_EQ(current.owner.engine[0].value, 3);
    EXPECT_EQ(current.owner.engine[1].index, Param::LFO1Rate);
    EXPECT_EQ(current.owner.engine[1].lane, 2);
    EXPECT_EQ(current.owner.engine[1].value,
              engineValueFromFloat(floatInt(state, Param::LFO1Rate).getFloat()));
    EXPECT_EQ(displayOf(*state.getParameter(Param::LFO1Rate)), "0.042");
    EXPECT_EQ(labelOf(*state.getParameter(Param::LFO1Rate)), "Hz");

    current.owner.forget();
    // Entry 4 restores integer mode, and the rate's engine value becomes the integer 4 rather than
    // a float.
    state.setParameterValue(Param::LFO1Sync, choice(4, 11), 2); // "Clock"
    EXPECT_TRUE(floatInt(state, Param::LFO1Rate).isIntMode());
    ASSERT_EQ(current.owner.engine.size(), 2u);
    EXPECT_EQ(current.owner.engine[1].value, 4);
    EXPECT_EQ(displayOf(*state.getParameter(Param::LFO1Rate)), "4");

    current.owner.forget();
    // Each sync drives only its own rate; LFO2's rule leaves LFO1Rate in integer mode.
    state.setParameterValue(Param::LFO2Sync, 0.0f, 3);
    EXPECT_FALSE(floatInt(state, Param::LFO2Rate).isIntMode());
    ASSERT_EQ(current.owner.engine.size(), 2u);
    EXPECT_EQ(current.owner.engine[1].index, Param::LFO2Rate);
    EXPECT_EQ(current.owner.engine[1].lane, 3);
    EXPECT_TRUE(floatInt(state, Param::LFO1Rate).isIntMode());
}

// Only dual filter types give separation a -24 to 24 range. The same stored separation then shows
// 14.8 instead of 19.4, because the range it maps onto has changed.
TEST(ZentrovaState, FilterSeparationGoesNegativeOnlyForDualModes)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    auto& sep = dynamic_cast<FloatParameter&>(*state.getParameter(Param::FilterSep));
    state.setParameterValue(Param::FilterType, choice(4, 9), 2); // "BP 2 Pole"
    EXPECT_EQ(sep.getMinimum(), 0.0f);
    EXPECT_EQ(displayOf(sep), "19.4");
    state.setParameterValue(Param::FilterType, choice(6, 9), 2); // "LP // BP"
    EXPECT_EQ(sep.getMinimum(), -24.0f);
    EXPECT_EQ(sep.getMaximum(), 24.0f);
    EXPECT_EQ(displayOf(sep), "14.8");
    // Two FilterType changes give exactly two engine events, so a range change sends none of its
    // own.
    ASSERT_EQ(current.owner.engine.size(), 2u);
    EXPECT_EQ(current.owner.engine[1].index, Param::FilterType);
    state.setParameterValue(Param::FilterType, choice(5, 9), 2);
    EXPECT_EQ(sep.getMinimum(), 0.0f);
}

// Aux destination entry 7 sets the mode of AuxModAmount and AuxModEnvelope to 7 and leaves
// AuxModWheel at 0. In this percent mode 0.75 shows 50, so the amount is read as bipolar.
TEST(ZentrovaState, AuxDestinationSetsTheUnitOfItsAmounts)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::AuxModDestination, choice(7, 9), 2); // "Osc Mix"
    EXPECT_EQ(modal(state, Param::AuxModAmount).getMode(), 7);
    EXPECT_EQ(modal(state, Param::AuxModEnvelope).getMode(), 7);
    EXPECT_EQ(modal(state, Param::AuxModWheel).getMode(), 0);
    EXPECT_EQ(labelOf(*state.getParameter(Param::AuxModAmount)), "%");
    state.getParameter(Param::AuxModAmount)->setValue(0.75f);
    EXPECT_EQ(displayOf(*state.getParameter(Param::AuxModAmount)), "50");
    // Controllers that do not drive the aux amount keep their modes.
    EXPECT_EQ(modal(state, Param::Controller1Amount).getMode(), 1);
    EXPECT_EQ(modal(state, Param::Controller2Amount).getMode(), 0);
    // Mode changes send nothing; the only engine event is the destination's own.
    ASSERT_EQ(current.owner.engine.size(), 1u);
}

// A controller whose destination is entry 6 takes its amount mode from the aux destination: 6
// gives 11 and 7 gives 12. Other destinations map straight across, 3 to 3 and 4 to 4, and either
// destination changing reapplies the rule.
TEST(ZentrovaState, ControllerDrivingTheAuxAmountFollowsTheAuxDestination)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::AuxModDestination, choice(6, 9), 2); // "Filter Q"
    state.setParameterValue(Param::Controller2Dest, choice(6, 7), 2);   // "Aux Amount"
    // Aux destination d selects controller mode d + 5, that is aux mode d - 1.
    EXPECT_EQ(modal(state, Param::Controller2Amount).getMode(), 11);
    EXPECT_EQ(labelOf(*state.getParameter(Param::Controller2Amount)), "semitones");
    EXPECT_EQ(displayOf(*state.getParameter(Param::Controller2Amount)), "24.00");
    state.setParameterValue(Param::AuxModDestination, choice(7, 9), 2); // "Osc Mix"
    EXPECT_EQ(modal(state, Param::Controller2Amount).getMode(), 12);
    EXPECT_EQ(labelOf(*state.getParameter(Param::Controller2Amount)), "Q");
    EXPECT_EQ(displayOf(*state.getParameter(Param::Controller2Amount)), "1.00");

    state.setParameterValue(Param::Controller1Dest, choice(3, 7), 2); // "Filter Q"
    EXPECT_EQ(modal(state, Param::Controller1Amount).getMode(), 3);
    state.setParameterValue(Param::Controller1Dest, choice(6, 7), 2);
    EXPECT_EQ(modal(state, Param::Controller1Amount).getMode(), 12);
    state.setParameterValue(Param::Controller2Dest, choice(4, 7), 2); // "Pitch Amnt"
    EXPECT_EQ(modal(state, Param::Controller2Amount).getMode(), 4);
    // The engine value stays bipolar whatever the mode.
    EXPECT_EQ(engineValueAsFloat(state.getParameter(Param::Controller2Amount)->getEngineValue()), 1.0f);
}

// Chord memory turns the live Hold off but keeps the stored 1.0, so the patch still records Hold
// as on. The engine hears Hold off on the same lane after ChordMemory. The editor hears Hold's tag
// with 0.0 and no modified flag, which was already sent before forget.
TEST(ZentrovaState, ChordMemoryTurnsHoldOffButKeepsItStored)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::KeyboardHold, 1.0f, 2);
    current.owner.forget();
    state.setParameterValue(Param::ChordMemory, 1.0f, 2);
    EXPECT_EQ(state.getParameter(Param::KeyboardHold)->getValue(), 0.0f);
    EXPECT_EQ(state.m_patchData.values[Param::KeyboardHold], 1.0f);
    ASSERT_EQ(current.owner.engine.size(), 2u);
    EXPECT_EQ(current.owner.engine[0].index, Param::ChordMemory);
    EXPECT_EQ(current.owner.engine[1].index, Param::KeyboardHold);
    EXPECT_EQ(current.owner.engine[1].lane, 2);
    EXPECT_EQ(current.owner.engine[1].value, engineValueFromFloat(0.0f));
    ASSERT_EQ(current.owner.editor.size(), 1u);
    EXPECT_EQ(current.owner.editor[0].tag, Param::KeyboardHold);
    EXPECT_EQ(current.owner.editor[0].value, 0.0f);
}

// setValue touches only the live objects. With this call the hold rule leaves Hold on and nothing
// is sent, although ChordMemory is on.
TEST(ZentrovaState, ProgramApplicationKeepsHold)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.getParameter(Param::KeyboardHold)->setValue(1.0f);
    state.getParameter(Param::ChordMemory)->setValue(1.0f);
    state.checkSwitches(Param::ChordMemory, 0, true);
    EXPECT_EQ(state.getParameter(Param::KeyboardHold)->getValue(), 1.0f);
    EXPECT_TRUE(current.owner.engine.empty());
    EXPECT_TRUE(current.owner.editor.empty());
}

// With -1, -1 and false every rule runs on the live objects: Hold goes off, Tempo leaves integer
// mode and separation goes negative, yet nobody is told.
TEST(ZentrovaState, SilentSwitchCheckTellsNobody)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.getParameter(Param::LFO1Sync)->setValue(choice(4, 11));
    state.getParameter(Param::LFO2Sync)->setValue(choice(8, 11));
    state.getParameter(Param::ChordMemory)->setValue(1.0f);
    state.getParameter(Param::KeyboardHold)->setValue(1.0f);
    state.getParameter(Param::TempoExternal)->setValue(0.0f);
    state.getParameter(Param::FilterType)->setValue(1.0f);
    state.checkSwitches(-1, -1, false);
    EXPECT_TRUE(current.owner.engine.empty());
    EXPECT_TRUE(current.owner.editor.empty());
    EXPECT_EQ(state.getParameter(Param::KeyboardHold)->getValue(), 0.0f);
    EXPECT_FALSE(floatInt(state, Param::Tempo).isIntMode());
    EXPECT_EQ(dynamic_cast<FloatParameter&>(*state.getParameter(Param::FilterSep)).getMinimum(), -24.0f);
}

// With -1, 0 and true the engine hears both rates, LFO1 first, on lane 0. LFO1's default integer
// rate is 4.
TEST(ZentrovaState, FullSwitchCheckTellsTheEngineOfBothRates)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.checkSwitches(-1, 0, true);
    ASSERT_EQ(current.owner.engine.size(), 2u);
    EXPECT_EQ(current.owner.engine[0].index, Param::LFO1Rate);
    EXPECT_EQ(current.owner.engine[1].index, Param::LFO2Rate);
    EXPECT_EQ(current.owner.engine[0].lane, 0);
    EXPECT_EQ(current.owner.engine[0].value, 4);
}

TEST(ZentrovaState, DefaultPatchResetsTheStoredPatchAndTheObjects)
{
    RecordingOwner owner;
    ZentrovaState state(&owner);
    // m_isCurrent is set directly so that changes notify without the event setCurrent would send.
    state.m_isCurrent = true;
    state.setParameterValue(Param::FilterQ, 0.9f, 2);
    state.setParameterValue(Param::TempoExternal, 0.0f, 2);
    ASSERT_FALSE(floatInt(state, Param::Tempo).isIntMode());
    state.setPatchName("Bass");
    state.m_patchData.chords[1].addNote(60, 100, 0);
    state.m_programIndex = 12;
    state.m_notInLibrary = true;
    state.m_patchInfo.address = "Bank/Bass";
    const Uuid bass = state.m_patchInfo.uuid;
    // setDefaultPatch resets the stored values, chords, name, program index, library mark and
    // address. It gives the info a new uuid and restores the default patch's modes on the live
    // objects.
    state.setDefaultPatch();
    EXPECT_EQ(state.m_patchData.values[Param::FilterQ], DefaultPatchRecord::instance().values[Param::FilterQ]);
    EXPECT_EQ(state.m_patchData.name, "Default");
    EXPECT_TRUE(state.m_patchData.chords[1].isEmpty());
    EXPECT_FALSE(state.m_modified);
    EXPECT_EQ(state.m_programIndex, 0);
    EXPECT_FALSE(state.m_notInLibrary);
    EXPECT_EQ(state.m_patchInfo.name, "Default");
    EXPECT_EQ(state.m_patchInfo.address, "") << "no library patch stands behind it";
    EXPECT_NE(state.m_patchInfo.uuid, bass);
    for (int index = 0; index < kParameterCount; ++index)
        ASSERT_EQ(state.getParameter(index)->getValue(), DefaultPatchRecord::instance().values[index]) << index;
    EXPECT_TRUE(floatInt(state, Param::Tempo).isIntMode()) << "with the modes of the default patch";
}

// setPatchName writes both the stored patch and its info; a null name yields an empty stored name.
TEST(ZentrovaState, PatchNameGoesToDataAndRecord)
{
    ZentrovaState state(nullptr);
    state.setPatchName("Strings");
    EXPECT_EQ(state.m_patchData.name, "Strings");
    EXPECT_EQ(state.m_patchInfo.name, "Strings");
    state.setPatchName(nullptr);
    EXPECT_EQ(state.m_patchData.name, "");
}

// Unlike setDefaultPatch, loadDefaultPatch copies the existing info name ("Init") into the stored
// patch. It also empties the chords and sets each chord to pitch order, besides resetting values
// and defaults.
TEST(ZentrovaState, LoadingTheDefaultPatchSetsDefaultsAndTakesTheLibraryName)
{
    ZentrovaState state(nullptr);
    for (int index = 0; index < kParameterCount; ++index)
        state.getParameter(index)->setValue(0.0f);
    state.m_patchInfo.name = "Init";
    state.m_patchData.chords[0].addNote(60, 100, 0);
    state.loadDefaultPatch();
    const DefaultPatchRecord& record = DefaultPatchRecord::instance();
    for (int index = 0; index < kParameterCount; ++index)
    {
        EXPECT_EQ(state.m_patchData.values[index], record.values[index]);
        EXPECT_EQ(state.getParameter(index)->getValue(), record.values[index]);
        EXPECT_EQ(state.getParameter(index)->getDefaultValue(), record.values[index]);
    }
    EXPECT_EQ(state.m_patchData.name, "Init");
    EXPECT_TRUE(state.m_patchData.chords[0].isEmpty());
    // "Pitch" arpeggio order walks the chords by pitch.
    for (const KeyboardDescriptor& chord : state.m_patchData.chords)
        EXPECT_EQ(chord.getOrder(), KeyboardDescriptor::kPitchOrder);
    EXPECT_TRUE(floatInt(state, Param::Tempo).isIntMode());
}

TEST(ZentrovaState, StoredTextsComeFromStoredValuesNotLiveObjects)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::KeyboardHold, 1.0f, 2);
    state.setParameterValue(Param::ChordMemory, 1.0f, 2);
    ASSERT_EQ(state.getParameter(Param::KeyboardHold)->getValue(), 0.0f);
    std::vector<std::string> texts = state.storedValueTexts();
    EXPECT_EQ(texts[Param::KeyboardHold], "On");
    EXPECT_EQ(state.getParameter(Param::KeyboardHold)->getValue(), 0.0f);
}

// The texts use the modes the stored patch implies (integer tempo "1i", separation of the single
// Low Pass mode), while the live objects keep float tempo mode and 0.5.
TEST(ZentrovaState, StoredTextsUseTheModesOfTheStoredPatch)
{
    CurrentState current;
    ZentrovaState& state = current.state;
    state.setParameterValue(Param::FilterType, choice(8, 9), 2);
    state.setParameterValue(Param::TempoExternal, 0.0f, 2);
    state.setParameterValue(Param::Tempo, 0.5f, 2);
    // The stored patch alone goes back to the default patch; the live
    // objects still hold the edited patch and its modes.
    state.m_patchData = PatchData(DefaultPatchRecord::instance());
    EXPECT_FALSE(floatInt(state, Param::Tempo).isIntMode());
    std::vector<std::string> texts = state.storedValueTexts();
    EXPECT_EQ(texts[Param::FilterSep], "19.400");
    EXPECT_EQ(texts[Param::Tempo], "1i");
    EXPECT_EQ(texts[Param::FilterType], "Low Pass");
    EXPECT_FALSE(floatInt(state, Param::Tempo).isIntMode());
    EXPECT_EQ(state.getParameter(Param::Tempo)->getValue(), 0.5f);
}

namespace
{
// An owner whose library holds one patch, in bank "Bank/".
class LibraryOwner : public RecordingOwner
{
public:
    // The comma operator joins the two assignments; the address places the patch in bank "Bank/".
    LibraryOwner() { patch.name = "Library Name", patch.address = "Bank/Library Name"; }

    std::string getCurrentBankAddress() const override { return bank; }
    void selectBank(const std::string& address) override { bank = address; }
    // Records each looked-up uuid as a string in call order, and matches only the single held
    // patch.
    bool findLibraryPatch(const Uuid& uuid, PatchInfo& info) override
    {
        lookups.push_back(uuidToString(uuid));
        if (uuid != patch.uuid)
            return false;
        info = patch;
        return true;
    }
    // Showing moves the bank to "Bank/", records the shown address and returns 5, which the state
    // takes as its program index.
    int showLibraryPatch(const PatchInfo& info) override
    {
        bank = "Bank/";
        shown = info.address;
        return 5;
    }

    PatchInfo patch;
    std::string bank = "Current/";
    std::string shown;
    std::vector<std::string> lookups;
};

// The text is copied so the chunk works on a local buffer. The attached size counts the
// terminating null, and detach runs before copy is destroyed so the chunk no longer refers to it.
bool readText(ZentrovaState& state, const std::string& text, bool patchOnly, bool resolve, bool keepBank)
{
    std::string copy = text;
    ChunkBuffer chunk;
    chunk.attach(copy.data(), copy.size() + 1);
    const bool read = state.readChunkXml(chunk, patchOnly, resolve, keepBank);
    chunk.detach();
    return read;
}

// A new root uuid is generated on each call. The status names bank "Other/" and patch "Other/P",
// and an empty patchUuid leaves the patch's uuid attribute empty.
std::string bankDocument(const std::string& patchUuid)
{
    return "<zentrova version=\"609\" uuid=\"" + uuidToString(generateUuid()) +
           "\"><status selected_bank=\"Other/\" selected_patch=\"Other/P\" />"
           "<patch name=\"Chunk Name\" uuid=\"" + patchUuid + "\" /></zentrova>";
}
}

// Reading a full chunk with resolving looks up the root uuid, then the patch's. A found patch is
// shown, the bank follows the show and the program index becomes 5. The info comes from the
// library, but the stored name comes from the chunk.
TEST(ZentrovaState, BankChunkSelectsItsBankAndFindsItsPatchByUuid)
{
    LibraryOwner owner;
    ZentrovaState state(&owner);
    ASSERT_TRUE(readText(state, bankDocument(uuidToString(owner.patch.uuid)), false, true, false));
    EXPECT_EQ(owner.lookups.size(), 2u) << "the root's fresh uuid first, then the patch's";
    EXPECT_EQ(owner.shown, "Bank/Library Name");
    EXPECT_EQ(owner.bank, "Bank/");
    EXPECT_EQ(state.m_programIndex, 5);
    EXPECT_FALSE(state.m_notInLibrary);
    EXPECT_EQ(state.m_patchInfo.address, "Bank/Library Name");
    EXPECT_EQ(state.m_patchInfo.name, "Library Name");
    EXPECT_EQ(state.m_patchData.name, "Chunk Name");
}

// When no uuid matches, the patch is marked as outside the library, with an empty address and
// program 0. Both names come from the chunk, nothing is shown, and the chunk's own bank is the one
// left selected.
TEST(ZentrovaState, ChunkOfAPatchOutsideTheLibraryIsMarkedSo)
{
    LibraryOwner owner;
    ZentrovaState state(&owner);
    state.m_programIndex = 3;
    ASSERT_TRUE(readText(state, bankDocument(uuidToString(generateUuid())), false, true, false));
    EXPECT_TRUE(state.m_notInLibrary);
    EXPECT_EQ(state.m_patchInfo.address, "");
    EXPECT_EQ(state.m_programIndex, 0);
    EXPECT_EQ(state.m_patchData.name, "Chunk Name");
    EXPECT_EQ(state.m_patchInfo.name, "Chunk Name");
    EXPECT_EQ(owner.bank, "Other/") << "the chunk's bank stays selected";
    EXPECT_EQ(owner.shown, "");

    // The next readable chunk clears the mark before it looks again.
    ASSERT_TRUE(readText(state, bankDocument(uuidToString(owner.patch.uuid)), false, true, false));
    EXPECT_FALSE(state.m_notInLibrary);
}

// A patch-only chunk leaves the bank selection alone. Without resolving, with the bank kept, no
// lookup happens: the chunk's address stays and the caller's info name becomes the stored name.
TEST(ZentrovaState, ProgramChunksAndKeptBanksLeaveTheSelectionAlone)
{
    LibraryOwner owner;
    ZentrovaState state(&owner);
    ASSERT_TRUE(readText(state, bankDocument(""), true, true, false));
    EXPECT_EQ(owner.bank, "Current/");
    EXPECT_EQ(state.m_patchInfo.address, "");

    state.m_patchInfo.name = "Given";
    owner.lookups.clear();
    ASSERT_TRUE(readText(state, bankDocument(""), false, false, true));
    EXPECT_EQ(owner.bank, "Current/");
    EXPECT_EQ(state.m_patchInfo.address, "Other/P") << "without resolving, the chunk's address stays";
    EXPECT_EQ(state.m_patchData.name, "Given") << "without resolving, the caller names the patch";
    EXPECT_TRUE(owner.lookups.empty());
}

// Writing a full chunk puts the owner's current bank and the info's address into the status
// element, as the inflated text shows.
TEST(ZentrovaState, BankChunkNamesTheCurrentBankAndThePatchAddress)
{
    LibraryOwner owner;
    ZentrovaState state(&owner);
    state.m_patchInfo.address = "Current/Mine";
    ChunkBuffer chunk;
    ASSERT_TRUE(state.writeChunkXml(chunk, false));
    EXPECT_NE(inflateToString(chunk).find("<status selected_bank=\"Current/\" selected_patch=\"Current/Mine\" />"),
              std::string::npos);
}

// Each method that would reach the owner asserts it first, naming itself in the message.
// EXPECT_DEATH runs each statement in a child process, so only the direct m_isCurrent assignment
// carries over, and it sends the value paths toward the owner.
TEST(ZentrovaStateDeathTest, OwnerlessStateCannotReachTheEngine)
{
    ZentrovaState state(nullptr);
    EXPECT_DEATH(state.setCurrent(), "m_pZentrova \\(setCurrent\\)");
    state.m_isCurrent = true;
    EXPECT_DEATH(state.setParameterValue(Param::FilterQ, 0.7f, 2), "m_pZentrova \\(setParameterValue\\)");
    EXPECT_DEATH(state.setParameterViaMidi(Param::FilterQ, 10, 0), "m_pZentrova \\(setParameterViaMidi\\)");
    EXPECT_DEATH(state.checkSwitches(Param::LFO1Sync, 2, false), "m_pZentrova \\(checkSwitches\\)");
    ChunkBuffer chunk;
    EXPECT_DEATH(state.writeChunkXml(chunk, true), "m_pZentrova \\(writeChunkXml\\)");
    EXPECT_DEATH(state.readChunkXml(chunk, true, false, false), "m_pZentrova \\(readChunkXml\\)");
}
