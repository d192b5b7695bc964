/*
 * Holds the built-in default patch as value texts in parameter order. From these texts it builds,
 * once per process, the record of normalised values that new states start from. The record comes
 * from parsing each text through an owner-less scratch state, so each stored value follows that
 * parameter's own text rules rather than a number written here. builtInDefaultText gives the
 * parser one text per index, and instance hands the finished record to every caller.
 */
#include "Source/state/DefaultPatchRecord.h"

#include "Source/state/ZentrovaState.h"
#include "dsp/ForkGate.h"
#include "dsp/Lasting.h"

#include <iterator>

// Value texts as a patch file would hold them, turned into values by readBuiltInPatch through each
// parameter's valueFromText rather than stored as numbers.
const DefaultPatchEntry builtInDefaultPatch[] = {
    {"FilterType", "Low Pass"},
    {"FilterQ", "0.0000"},
    {"FilterFreq", "1593.00"},
    {"FilterSep", "19.400"},
    {"FilterDrive", "49.00"},
    {"KbdPitchToFilter", "1.000"},
    {"EnvToFilter", "0.00"},
    {"FilterEnvSource", "Env 2"},
    {"Volume", "-1.600"},
    {"Osc1Waveform", "Sawtooth"},
    {"Osc2Waveform", "Sawtooth"},
    {"Osc2Octave", ""},
    {"Osc2Transpose", ""},
    {"Osc2Detune", ""},
    {"PulseWidth1", "87"},
    {"PulseWidth2", "86"},
    {"MasterOctave", ""},
    {"Triggering", "Mult"},
    {"Tempo", "1i"},
    {"GateTime", "100"},
    {"Function", "Poly 8"},
    {"KbdVelToAttack", "1.0000"},
    {"KbdVelToRelease", "1.0000"},
    {"KbdVelToDrive", "41.00"},
    {"KbdVelToFilter", "0.00"},
    {"AmpAttack", "0.001000"},
    {"AmpDecay", "1.029700"},
    {"AmpSustain", "100.000"},
    {"AmpRelease", "0.272000"},
    {"FilterAttack", "0.001000"},
    {"FilterDecay", "0.979900"},
    {"FilterSustain", "100.00"},
    {"FilterRelease", "0.245400"},
    {"FilterDelay", "0.00000"},
    {"Arpeggio", "Off"},
    {"ArpeggioOctDir", "Up"},
    {"ArpeggioOctM1", "Off"},
    {"ArpeggioOctP1", "Off"},
    {"ArpeggioOctP2", "Off"},
    {"ArpeggioOrder", "Pitch"},
    {"KeyboardHold", "Off"},
    {"ChordMemory", "Off"},
    {"TempoExternal", "External"},
    {"ChorusLevel", "25"},
    {"ChorusMode", "1"},
    {"DelayLevel", "25"},
    {"DelayTempo", "Midi"},
    {"EffectActive", "On"},
    {"OscMix", "50"},
    {"NoiseMix", ""},
    {"RingModulation", "Off"},
    {"ModToPitch", "0.0000"},
    {"PitchController", "Mod Wheel"},
    {"ModToFilter", "0.00"},
    {"FilterController", "Mod Wheel"},
    {"BendAmount", "2"},
    {"GlideType", "Norm"},
    {"GlideTime", "0.0000"},
    {"LFO1Waveform", "Triangle"},
    {"LFO1Rate", "4i"},
    {"LFO1Intro", "0.0000"},
    {"LFO1Sync", "Midi-RT"},
    {"LFO2Waveform", "Triangle"},
    {"LFO2Rate", "4i"},
    {"LFO2Intro", "0.0000"},
    {"LFO2Sync", "Midi-RT"},
    {"LFOtoPitch", "0.00"},
    {"LFOtoPitchSource", "100"},
    {"AuxModLfoMix", ""},
    {"LFOtoFilter", "0.0"},
    {"LFOtoFilterSource", "100"},
    {"PitchModSum", "No Sum"},
    {"AuxModAmount", "0.000000"},
    {"AuxModEnvelope", "0.000000"},
    {"AuxModEnvSource", "Env 2"},
    {"AuxModSum", "No Sum"},
    {"AuxModWheel", "0.000000"},
    {"AuxController", "Mod Wheel"},
    {"AuxModDestination", "Filter Sep"},
    {"FiltEnvToPitch", "0.0000"},
    {"PitchEnvSource", "Env 2"},
    {"ChorusRate", "0.9500"},
    {"ChorusDepth", "2.0000"},
    {"DelayMixLeft", "50"},
    {"DelayMixRight", "50"},
    {"DelayFeedbackLeft", "16"},
    {"DelayFeedbackRight", "16"},
    {"DelayLengthLeft", "3"},
    {"DelayLengthRight", "4"},
    {"DelayHighpass", "8.00"},
    {"DelayLowpass", "12.0200"},
    {"DelayUnits", "4"},
    {"DelayDucking", ""},
    {"DelayFeedbackMode", "Crossed"},
    {"UnisonMode", "Poly 2Vc"},
    {"UnisonDetune", "9.00"},
    {"UnisonSpread", ""},
    {"Controller1Amount", "1.000000"},
    {"Controller1Source", "Aftertouch"},
    {"Controller1Dest", "Filter Freq"},
    {"Controller2Amount", "1.000000"},
    {"Controller2Source", "Aftertouch"},
    {"Controller2Dest", "Drive"},
    {"NoiseType", "White"},
    {"GlideSpread", "Wild"},
    {"PanMode", "1"},
    {"PanSpread", "50.00"},
};
// The size check ties the table to the named parameters. Entry i is taken for parameter i by
// position alone, and the keys are not compared with the parameters' keys here.
static_assert(std::size(builtInDefaultPatch) == kNamedParameterCount, "an entry for each named parameter");

// An index outside the table gives an empty text instead of reading past the array.
const char* builtInDefaultText(int index)
{
    if (index >= 0 && index < kNamedParameterCount)
        return builtInDefaultPatch[index].text;
    return "";
}

// Function-local static initialisation runs once, even when several threads make the first call
// together. The scratch state that readBuiltInDefaults builds skips the defaults, so building the
// record never calls this function again.
const DefaultPatchRecord& DefaultPatchRecord::instance()
{
    // Built once and never written again, so states of several instances
    // may start from it on any thread.
    const ForkGate::Inside inside;
    static const Lasting<DefaultPatchRecord> record(ZentrovaState::readBuiltInDefaults());
    return *record;
}
