/*
 * Builds a table with one mask of destination bits for each parameter index or event code, from a
 * short list of ranges. A message's number then looks up which parts of the instrument must see
 * it: the amp bank, voice parameters, keyboard, effects or tempo. A number may go to several
 * destinations, as Function does to three.
 */
#include "Source/RoutingTable.h"

#include "Source/Voices/EventCodes.h"
#include "Source/parameters/ParameterIndices.h"

#include <algorithm>
#include <iterator>

namespace
{
struct Route
{
    // Both bounds are inclusive, so {Volume, Volume, ...} covers one number.
    long first;
    long last;
    std::uint32_t mask;
};

// Combined masks for numbers that several destinations must see, such as UnisonMode reaching the
// amp bank, voice parameters and keyboard.
constexpr std::uint32_t kAmpAndVoice = RoutingTable::kAmpBank | RoutingTable::kVoiceParameters;
constexpr std::uint32_t kVoiceAndKeyboard = RoutingTable::kVoiceParameters | RoutingTable::kKeyboard;
constexpr std::uint32_t kAmpVoiceAndKeyboard = kAmpAndVoice | RoutingTable::kKeyboard;

using namespace Param;

// Ranges of consecutive numbers that share their destinations.
constexpr Route kRoutes[] = {
    {FilterType, FilterEnvSource, RoutingTable::kVoiceParameters},
    {Volume, Volume, RoutingTable::kEffects},
    {Osc1Waveform, MasterOctave, RoutingTable::kVoiceParameters},
    {Triggering, Triggering, RoutingTable::kKeyboard},
    {Tempo, GateTime, RoutingTable::kTempo},
    {Function, Function, kAmpVoiceAndKeyboard},
    {KbdVelToAttack, KbdVelToRelease, kAmpAndVoice},
    {KbdVelToDrive, KbdVelToFilter, RoutingTable::kVoiceParameters},
    {AmpAttack, AmpRelease, kAmpAndVoice},
    {FilterAttack, FilterDelay, RoutingTable::kVoiceParameters},
    {Arpeggio, ChordMemory, RoutingTable::kKeyboard},
    {TempoExternal, TempoExternal, RoutingTable::kTempo},
    {ChorusLevel, EffectActive, RoutingTable::kEffects},
    {OscMix, PitchEnvSource, RoutingTable::kVoiceParameters},
    {ChorusRate, DelayFeedbackMode, RoutingTable::kEffects},
    {UnisonMode, UnisonMode, kAmpVoiceAndKeyboard},
    {UnisonDetune, NoiseType, RoutingTable::kVoiceParameters},
    {GlideSpread, GlideSpread, kVoiceAndKeyboard},
    {PanMode, PanSpread, RoutingTable::kVoiceParameters},
    {W1Fund, kLastHarmonicLevel, RoutingTable::kVoiceParameters},
    {EventCode::ModWheel, EventCode::PitchBend, RoutingTable::kVoiceParameters},
    {EventCode::ClockGateOn, EventCode::ScreenKeyboardNote, RoutingTable::kKeyboard},
    {EventCode::LfoSyncNextTick, EventCode::LfoSyncPeriod, RoutingTable::kVoiceParameters},
    // The voices take a program's filter settings at once, not by gliding.
    {EventCode::ProgramLoad, EventCode::ProgramLoad, kVoiceAndKeyboard},
    {EventCode::ProgramSwitched, EventCode::ProgramSwitched, RoutingTable::kKeyboard},
    {EventCode::FadeVoices, EventCode::FadeVoices, RoutingTable::kAmpBank | RoutingTable::kKeyboard},
};
} // namespace

RoutingTable::RoutingTable()
{
    // Zeroing first leaves every number that no range names with no destination.
    std::fill(std::begin(m_masks), std::end(m_masks), 0u);
    // Ranges are applied in list order, so if two overlapped the later mask would stand; every
    // number from first to last must lie inside m_masks, which is indexed directly.
    for (const Route& route : kRoutes)
        for (long index = route.first; index <= route.last; ++index)
            m_masks[index] = route.mask;
}
