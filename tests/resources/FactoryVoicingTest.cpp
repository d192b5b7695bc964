// Every factory patch of one bank (ZENTROVA_FACTORY_BANK, "Instrument/Basses"
// for instance; CTest runs one entry per bank) played through the built
// plug-in as the designers' audition plays it: the instrument a phrase of
// single notes and a three-note chord at velocity 100 in the patch's
// register, the effect a drum loop then a sine sweep with a chord held
// through them, the host's tempo 120 and its transport running. Each patch
// sounds, without NaN, peaks under 1.0, holds its chord with little DC, and
// is silent within its release and echo time after the last note.
//
// The audition is played again with channel pressure, with every note's
// polyphonic pressure and with the breath controller (CC 2) at 127 from
// before the first note, and with breath at rest (0), which sets the LFO's
// filter depth to its negative end: none goes over full scale, and none
// moves the level more than 6 dB unless the description names that
// controller. Each claim the description makes about a controller or
// velocity (FactoryClaims) is measured against a take that plays it: the
// controller at 127 against the plain audition, velocity 127 against
// velocity 30. A claim about the mod wheel, pressure or expression, vibrato
// aside, is played at half the controller too: half gives a clear part of
// the whole change, neither nothing nor nearly all of it, so that a player
// can grade it.
//
// Each bank's loudness, the loudest 0.3 s of its plain audition, goes to a
// file in the build folder; LoudnessAcrossTheLibrary holds every patch
// within 3 dB of the median of its deliverable's whole library.
//
// Under the sanitizers (ZENTROVA_VOICING_CODE_ONLY) the test checks the code
// the takes run rather than the sound, which the release run judges: each
// patch plays its plain take and one other, with the checks of each take
// but no claims and no tone. The plain take still gives the patch's
// loudness, within a dB or so of the release run's where random draws shape
// the sound, as fewer takes draw before it.

#include "Source/shared/BundleLocation.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"
#include "tests/support/TemporaryHome.h"
#include "tools/AuditionInput.h"
#include "tools/FactoryClaims.h"
#include "tools/FactoryText.h"
#include "tools/HostedPlugin.h"
#include "tools/MidiSequence.h"
#include "tools/OfflineRenderer.h"
#include "tools/SoundFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Controller = FactoryClaims::Controller;
using Effect = FactoryClaims::Effect;

constexpr double kRate = 48000.0;
// Under -60 dBFS is silence.
constexpr float kSilence = 1e-3f;
// Beyond what the designers aim for (8 s), the audition's own limit.
constexpr double kLongestTail = 9.5;
// A take with a controller is measured over the played part only, so it
// stops this long after the last note.
constexpr double kTakeTail = 0.3;
constexpr int kVelocity = 100;
constexpr int kSoftVelocity = 30;
constexpr int kHardVelocity = 127;
// How far from its library's median loudness a patch may be.
constexpr double kLoudnessWindow = 3.0;
// How far a controller the description does not name may move the level.
constexpr double kUnnamedChange = 6.0;

// What a claim needs measured: a clear change, and for movement a change
// by half again as well.
constexpr double kBrighterOctaves = 0.2;
constexpr double kGrittierDb = 3.0;
constexpr double kLouderDb = 3.0;
constexpr double kVibratoCents = 5.0;
constexpr double kTremoloDb = 1.0;
constexpr double kToneMovementCents = 50.0;
constexpr double kMovementRatio = 1.25;
constexpr double kNoChangeDb = 2.0;
constexpr double kNoChangeOctaves = 0.1;
// What half a controller may give of the whole controller's change: a
// routing that saturates gives nearly all of it at a light touch.
constexpr double kLeastHalfShare = 0.1;
constexpr double kMostHalfShare = 0.8;
constexpr int kHalfController = 64;

// How a take plays the audition.
enum class Touch
{
    Plain,
    ChannelPressure,
    PolyPressure,
    Breath,
    BreathAtRest,
    ModWheel,
    Expression,
    HalfPressure,
    HalfModWheel,
    HalfExpression,
    Soft,
    Hard,
};

struct Phrase
{
    MidiSequence sequence;
    // When the last note ends, and the part of the held chord DC is measured over.
    double end = 0.0;
    double chordFrom = 0.0;
    double chordTo = 0.0;
    // Where the movement of a held sound is measured.
    double heldFrom = 0.0;
    double heldTo = 0.0;
};

int velocityOf(Touch touch)
{
    return touch == Touch::Soft ? kSoftVelocity : touch == Touch::Hard ? kHardVelocity : kVelocity;
}

void addNote(MidiSequence& sequence, double start, double length, int note, Touch touch)
{
    sequence.add(start, 0x90, static_cast<unsigned char>(note), static_cast<unsigned char>(velocityOf(touch)));
    if (touch == Touch::PolyPressure)
        sequence.add(start, 0xA0, static_cast<unsigned char>(note), 127);
    sequence.add(start + length, 0x80, static_cast<unsigned char>(note), 0);
}

bool isHalf(Touch touch)
{
    return touch == Touch::HalfPressure || touch == Touch::HalfModWheel || touch == Touch::HalfExpression;
}

// The controller at its top, at half or at rest, sent before the first note
// and held.
void addController(MidiSequence& sequence, Touch touch)
{
    const unsigned char value = touch == Touch::BreathAtRest ? 0 : isHalf(touch) ? kHalfController : 127;
    if (touch == Touch::ChannelPressure || touch == Touch::HalfPressure)
        sequence.add(0.05, 0xD0, value, 0);
    else if (touch == Touch::Breath || touch == Touch::BreathAtRest)
        sequence.add(0.05, 0xB0, 2, value);
    else if (touch == Touch::ModWheel || touch == Touch::HalfModWheel)
        sequence.add(0.05, 0xB0, 1, value);
    else if (touch == Touch::Expression || touch == Touch::HalfExpression)
        sequence.add(0.05, 0xB0, 11, value);
}

// Four single notes of 0.4 s, then a chord held 2 s.
Phrase instrumentPhrase(int base, Touch touch)
{
    Phrase phrase;
    addController(phrase.sequence, touch);
    double start = 0.1;
    for (int step : {0, 7, 12, 5})
    {
        addNote(phrase.sequence, start, 0.4, base + step, touch);
        start += 0.5;
    }
    const double chord = start + 0.1;
    for (int step : {0, 4, 7})
        addNote(phrase.sequence, chord, 2.0, base + step, touch);
    phrase.end = chord + 2.0;
    phrase.chordFrom = chord + 1.0;
    phrase.chordTo = chord + 2.0;
    phrase.heldFrom = chord + 0.25;
    phrase.heldTo = chord + 2.0;
    return phrase;
}

Phrase effectPhrase(Touch touch)
{
    Phrase phrase;
    addController(phrase.sequence, touch);
    for (int note : {48, 55, 60})
        addNote(phrase.sequence, 0.1, 7.9, note, touch);
    phrase.end = 8.0;
    phrase.chordFrom = 4.0;
    phrase.chordTo = 7.9;
    // The sweep: steady input, so that movement is the patch's own.
    phrase.heldFrom = 4.0;
    phrase.heldTo = 7.9;
    return phrase;
}

// A figure as the designers' audition prints it.
std::string shown(double value, int decimals, bool sign = false)
{
    char text[32];
    std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", decimals, value);
    return text;
}

// What one take of the audition sounds like.
struct Take
{
    double peak = 0.0;
    bool nan = false;
    // Over the played part.
    double rmsDb = -200.0;
    // The loudest short window of the whole take.
    double loudnessDb = -200.0;
    SoundFigures::Tone tone;
    SoundFigures::Movement movement;
    // Of the plain take only.
    double dc = 0.0;
    double tail = 0.0;
};

// What a take needs measured beyond its level: its tone, and its movement.
enum class Depth
{
    Level,
    Tone,
    Movement,
};

Take measure(const OfflineRenderer::Result& render, const Phrase& phrase, Depth depth)
{
    const SoundFigures figures(render.left, render.right, kRate);
    Take take;
    take.peak = figures.peak();
    take.nan = figures.hasNan();
    take.rmsDb = figures.rmsDb(0.1, phrase.end);
    take.loudnessDb = figures.loudnessDb(0.0, static_cast<double>(render.left.size()) / kRate);
    if (depth != Depth::Level)
        take.tone = figures.tone(0.1, phrase.end);
    if (depth == Depth::Movement)
        take.movement = figures.movement(phrase.heldFrom, phrase.heldTo);
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    for (const std::vector<float>* channel : {&render.left, &render.right})
    {
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t i = at(phrase.chordFrom); i < at(phrase.chordTo); ++i)
        {
            sum += (*channel)[i];
            squares += static_cast<double>((*channel)[i]) * (*channel)[i];
        }
        const double count = static_cast<double>(at(phrase.chordTo) - at(phrase.chordFrom));
        if (squares > 0.0)
            take.dc = std::max(take.dc, std::fabs(sum / count) / std::sqrt(squares / count));
    }
    std::size_t last = 0;
    for (std::size_t i = render.left.size(); i-- > 0;)
        if (std::fabs(render.left[i]) > kSilence || std::fabs(render.right[i]) > kSilence)
        {
            last = i;
            break;
        }
    take.tail = std::max(0.0, static_cast<double>(last) / kRate - phrase.end);
    return take;
}

// The stored value texts of a patch file, by key.
std::map<std::string, std::string> storedValues(const ChunkBuffer& chunk)
{
    std::map<std::string, std::string> values;
    ticpp::Document document;
    document.Parse(inflateToString(chunk));
    ticpp::Element* patch = document.FirstChildElement("zentrova")->FirstChildElement("patch");
    for (ticpp::Element* parameter = patch->FirstChildElement("parameter", false); parameter;
         parameter = parameter->NextSiblingElement("parameter", false))
        values[parameter->GetAttribute("name")] = parameter->GetAttribute("value");
    return values;
}

double number(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found == values.end() ? 0.0 : std::atof(found->second.c_str());
}

// How long after its last note the patch may still sound: its release
// (stretched as far as velocity may stretch it), then its echo until the
// repeats fall 60 dB, with room to spare.
double tailAllowance(const std::map<std::string, std::string>& values)
{
    const double velocityStretch = std::max(number(values, "KbdVelToRelease"), 1.0 / number(values, "KbdVelToRelease"));
    double allowance = 2.0 * number(values, "AmpRelease") * velocityStretch + 0.5;
    const bool echo = values.at("EffectActive") == "On" && values.at("DelayLevel") != "Off" &&
                      std::max(number(values, "DelayMixLeft"), number(values, "DelayMixRight")) > 0.0;
    if (echo)
    {
        const double tempo = values.at("DelayTempo") == "Midi" ? 120.0 : number(values, "DelayTempo");
        const double delay = std::max(number(values, "DelayLengthLeft"), number(values, "DelayLengthRight")) * 60.0 /
                             (number(values, "DelayUnits") * tempo);
        const double feedback =
            std::max(number(values, "DelayFeedbackLeft"), number(values, "DelayFeedbackRight")) / 100.0;
        const double repeats = feedback > 0.0 ? std::ceil(std::log(kSilence) / std::log(feedback)) : 0.0;
        allowance += delay * (repeats + 1.0);
    }
    return std::min(allowance, kLongestTail);
}

// Plays one patch's audition in any touch, each take from a fresh instance
// at the song's start.
class Audition
{
public:
    Audition(const std::string& library, const HostSettings& settings, const ChunkBuffer& chunk,
             const WavFile::Stereo* input, int base)
        : m_library(library), m_settings(settings), m_chunk(chunk.data, chunk.data + chunk.size), m_input(input),
          m_base(base)
    {
    }

    Phrase phrase(Touch touch) const { return m_input ? effectPhrase(touch) : instrumentPhrase(m_base, touch); }

    Take play(Touch touch, Depth depth, double tail = kTakeTail) const
    {
        HostedPlugin plugin(m_library, m_settings);
        if (plugin.setChunk(m_chunk, true) == 0)
            throw std::runtime_error("the plug-in takes no patch chunk");
        const Phrase played = phrase(touch);
        return measure(OfflineRenderer::render(plugin, played.sequence, played.end + tail, m_input), played, depth);
    }

private:
    std::string m_library;
    HostSettings m_settings;
    std::vector<unsigned char> m_chunk;
    const WavFile::Stereo* m_input;
    int m_base;
};

struct Verdict
{
    bool passed = false;
    std::string measured;
};

bool moved(double before, double after, double margin)
{
    return after - before >= margin && after >= kMovementRatio * before;
}

std::string movementText(const SoundFigures::Movement& before, const SoundFigures::Movement& after)
{
    return "pitch " + shown(before.pitchCents, 1) + " -> " + shown(after.pitchCents, 1) + " cents, level " +
           shown(before.levelDb, 2) + " -> " + shown(after.levelDb, 2) + " dB, tone " + shown(before.toneCents, 0) +
           " -> " + shown(after.toneCents, 0) + " cents";
}

// Whether the take that plays the claim's controller (after) does what the
// claim says against the take without it (before).
Verdict judge(Effect effect, const Take& before, const Take& after)
{
    const double octaves = std::log2(std::max(after.tone.centroidHz, 1.0) / std::max(before.tone.centroidHz, 1.0));
    const double level = after.rmsDb - before.rmsDb;
    const double overtones = after.tone.overtonesDb - before.tone.overtonesDb;
    const std::string centroid = "centroid " + shown(before.tone.centroidHz, 0) + " -> " +
                                 shown(after.tone.centroidHz, 0) + " Hz (" + shown(octaves, 2, true) + " oct)";
    const std::string overtoneText = "overtones " + shown(before.tone.overtonesDb, 1) + " -> " +
                                     shown(after.tone.overtonesDb, 1) + " dB (" + shown(overtones, 1, true) + ")";
    const std::string levelText = "level " + shown(level, 1, true) + " dB";
    const SoundFigures::Movement& a = before.movement;
    const SoundFigures::Movement& b = after.movement;
    switch (effect)
    {
    case Effect::Brighter: return {octaves >= kBrighterOctaves, centroid + ", needs +" + shown(kBrighterOctaves, 2)};
    case Effect::Darker: return {octaves <= -kBrighterOctaves, centroid + ", needs -" + shown(kBrighterOctaves, 2)};
    case Effect::Grittier: return {overtones >= kGrittierDb, overtoneText + ", needs +" + shown(kGrittierDb, 1)};
    case Effect::Louder: return {level >= kLouderDb, levelText + ", needs +" + shown(kLouderDb, 1)};
    case Effect::Quieter: return {level <= -kLouderDb, levelText + ", needs -" + shown(kLouderDb, 1)};
    case Effect::Vibrato:
        return {moved(a.pitchCents, b.pitchCents, kVibratoCents),
                "pitch movement " + shown(a.pitchCents, 1) + " -> " + shown(b.pitchCents, 1) + " cents, needs +" +
                    shown(kVibratoCents, 0) + " and x" + shown(kMovementRatio, 1)};
    case Effect::Tremolo:
        return {moved(a.levelDb, b.levelDb, kTremoloDb),
                "level movement " + shown(a.levelDb, 2) + " -> " + shown(b.levelDb, 2) + " dB, needs +" +
                    shown(kTremoloDb, 1) + " and x" + shown(kMovementRatio, 1)};
    case Effect::DeeperMovement:
        return {moved(a.pitchCents, b.pitchCents, kVibratoCents) || moved(a.levelDb, b.levelDb, kTremoloDb) ||
                    moved(a.toneCents, b.toneCents, kToneMovementCents),
                movementText(a, b) + ", one needs to grow (+" + shown(kVibratoCents, 0) + " cents, +" +
                    shown(kTremoloDb, 1) + " dB, +" + shown(kToneMovementCents, 0) + " cents, and x" +
                    shown(kMovementRatio, 1) + ")"};
    case Effect::ShallowerMovement:
        return {moved(b.pitchCents, a.pitchCents, kVibratoCents) || moved(b.levelDb, a.levelDb, kTremoloDb) ||
                    moved(b.toneCents, a.toneCents, kToneMovementCents),
                movementText(a, b) + ", one needs to shrink as much as deeper movement grows"};
    case Effect::NoChange:
        return {std::fabs(level) <= kNoChangeDb && std::fabs(octaves) <= kNoChangeOctaves &&
                    std::fabs(overtones) <= kNoChangeDb,
                levelText + ", " + centroid + ", " + overtoneText + ", each needs to stay within " +
                    shown(kNoChangeDb, 1) + " dB / " + shown(kNoChangeOctaves, 2) + " oct"};
    }
    return {};
}

// The figure a claim is measured by, of a take.
struct Figure
{
    std::string name;
    std::string unit;
    int decimals;
    double (*of)(const Take&);
};

// The figure that shows how far a claim's controller has gone; for movement
// the one of pitch, level and tone that the controller grows (or shrinks)
// by the largest factor. Pitch movement is not graded, nor the others
// where pitch moves most: on a chorused chord or an arpeggio these figures
// jump between partials rather than follow a vibrato's depth.
std::optional<Figure> gradedFigure(Effect effect, const Take& before, const Take& after)
{
    const Figure centroid{"centroid", "oct", 2,
                          [](const Take& t) { return std::log2(std::max(t.tone.centroidHz, 1.0)); }};
    const Figure overtones{"overtones", "dB", 1, [](const Take& t) { return t.tone.overtonesDb; }};
    const Figure level{"level", "dB", 1, [](const Take& t) { return t.rmsDb; }};
    const Figure pitchMovement{"pitch movement", "cents", 1, [](const Take& t) { return t.movement.pitchCents; }};
    const Figure levelMovement{"level movement", "dB", 2, [](const Take& t) { return t.movement.levelDb; }};
    const Figure toneMovement{"tone movement", "cents", 0, [](const Take& t) { return t.movement.toneCents; }};
    switch (effect)
    {
    case Effect::Brighter:
    case Effect::Darker: return centroid;
    case Effect::Grittier: return overtones;
    case Effect::Louder:
    case Effect::Quieter: return level;
    case Effect::Tremolo: return levelMovement;
    case Effect::Vibrato:
    case Effect::NoChange: return std::nullopt;
    case Effect::DeeperMovement:
    case Effect::ShallowerMovement: break;
    }
    const bool deeper = effect == Effect::DeeperMovement;
    const auto factor = [&](const Figure& figure, double margin)
    {
        const double from = figure.of(deeper ? before : after);
        const double to = figure.of(deeper ? after : before);
        return moved(from, to, margin) ? to / std::max(from, 1e-6) : 0.0;
    };
    const double byPitch = factor(pitchMovement, kVibratoCents);
    const double byLevel = factor(levelMovement, kTremoloDb);
    const double byTone = factor(toneMovement, kToneMovementCents);
    if (byPitch >= std::max(byLevel, byTone))
        return std::nullopt;
    return byLevel >= byTone ? levelMovement : toneMovement;
}

// Whether half the claim's controller gives a clear part of what the whole
// controller gives against none, so that a player can grade it.
Verdict judgeHalf(const Figure& figure, const std::string& controller, const Take& before, const Take& half,
                  const Take& after)
{
    const double whole = figure.of(after) - figure.of(before);
    const double part = figure.of(half) - figure.of(before);
    const double share = part / whole;
    const std::string gives =
        share > kMostHalfShare ? " already gives " : share < kLeastHalfShare ? " gives only " : " gives ";
    return {share >= kLeastHalfShare && share <= kMostHalfShare,
            "half " + controller + gives + shown(100.0 * share, 0) + " % of full " + controller + "'s change (" +
                figure.name + " " + shown(part, figure.decimals, true) + " of " + shown(whole, figure.decimals, true) +
                " " + figure.unit + "), needs " + shown(100.0 * kLeastHalfShare, 0) + "-" +
                shown(100.0 * kMostHalfShare, 0) + " %"};
}

std::string bankOf(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// Where the loudness of each patch of a bank is kept for the library's check.
std::string figuresFile(const std::string& deliverable, const std::string& bank)
{
    return std::string(ZENTROVA_VOICING_FIGURES) + "/" + deliverable + "/" + bank + ".txt";
}

std::string libraryPath(bool isEffect)
{
    return isEffect ? ZENTROVA_EFFECT_PLUGIN_PATH : ZENTROVA_INSTRUMENT_PLUGIN_PATH;
}

void writeFigures(const std::string& deliverable, const std::string& bank,
                  const std::vector<std::pair<std::string, double>>& loudness)
{
    const std::string file = figuresFile(deliverable, bank);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        std::ofstream out(file + ".part");
        for (const auto& patch : loudness)
            out << shown(patch.second, 2) << "\t" << patch.first << "\n";
    }
    std::filesystem::rename(file + ".part", file);
}

struct LibraryFigures
{
    // By bank, then patch.
    std::map<std::string, std::map<std::string, double>> loudness;
    // The banks whose figures are missing or older than their text or the
    // plug-in, each with the reason.
    std::vector<std::string> stale;
    double median = 0.0;
};

// The loudness figures of every bank of a deliverable's library.
LibraryFigures readLibrary(const std::string& deliverable)
{
    LibraryFigures library;
    const std::string folder = std::string(ZENTROVA_FACTORY_SOURCE) + "/" + deliverable;
    const auto plugin = std::filesystem::last_write_time(libraryPath(deliverable == "Effect"));
    std::vector<double> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".txt")
            continue;
        const std::string bank = bankOf(entry.path().string());
        const std::string file = figuresFile(deliverable, bank);
        if (!std::filesystem::exists(file))
        {
            library.stale.push_back(deliverable + "/" + bank + ": no figures yet");
            continue;
        }
        const auto written = std::filesystem::last_write_time(file);
        if (written < entry.last_write_time() || written < plugin)
            library.stale.push_back(deliverable + "/" + bank + ": its figures are older than its text or the plug-in");
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
        {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const double loudness = std::atof(line.substr(0, tab).c_str());
            library.loudness[bank][line.substr(tab + 1)] = loudness;
            all.push_back(loudness);
        }
    }
    std::sort(all.begin(), all.end());
    const std::size_t n = all.size();
    if (n > 0)
        library.median = n % 2 == 1 ? all[n / 2] : 0.5 * (all[n / 2 - 1] + all[n / 2]);
    return library;
}


const char* touchName(Touch touch)
{
    switch (touch)
    {
    case Touch::Plain: return "plain";
    case Touch::ChannelPressure: return "channel pressure at 127";
    case Touch::PolyPressure: return "poly pressure at 127";
    case Touch::Breath: return "breath at 127";
    case Touch::BreathAtRest: return "breath at 0";
    case Touch::ModWheel: return "mod wheel at 127";
    case Touch::Expression: return "expression at 127";
    case Touch::HalfPressure: return "channel pressure at 64";
    case Touch::HalfModWheel: return "mod wheel at 64";
    case Touch::HalfExpression: return "expression at 64";
    case Touch::Soft: return "velocity 30";
    case Touch::Hard: return "velocity 127";
    }
    return "";
}

// The takes a claim compares: before without its controller, after with it.
std::pair<Touch, Touch> takesOf(Controller controller)
{
    switch (controller)
    {
    case Controller::ModWheel: return {Touch::Plain, Touch::ModWheel};
    case Controller::Pressure: return {Touch::Plain, Touch::ChannelPressure};
    case Controller::Breath: return {Touch::Plain, Touch::Breath};
    case Controller::Expression: return {Touch::Plain, Touch::Expression};
    case Controller::Velocity: return {Touch::Soft, Touch::Hard};
    }
    return {Touch::Plain, Touch::Plain};
}

// The take that plays a claim's controller at half, or the plain take for a
// claim that has none: breath replaces a parameter centred at half, and
// velocity is not held; nor for a claim whose figure is not graded.
Touch halfOf(const FactoryClaims::Claim& claim)
{
    if (claim.effect == Effect::NoChange || claim.effect == Effect::Vibrato)
        return Touch::Plain;
    switch (claim.controller)
    {
    case Controller::ModWheel: return Touch::HalfModWheel;
    case Controller::Pressure: return Touch::HalfPressure;
    case Controller::Expression: return Touch::HalfExpression;
    case Controller::Breath:
    case Controller::Velocity: return Touch::Plain;
    }
    return Touch::Plain;
}

// Every take a patch is played in, and how deeply each is measured: the
// plain take and the controllers every patch is played with, the
// takes its claims compare and their controllers at half, the tone of those
// and of the plain take, and their movement where a claim is about movement.
std::map<Touch, Depth> takesFor(const FactoryClaims::Reading& claims)
{
    std::map<Touch, Depth> takes = {{Touch::Plain, Depth::Tone},
                                    {Touch::ChannelPressure, Depth::Level},
                                    {Touch::PolyPressure, Depth::Level},
                                    {Touch::Breath, Depth::Level},
                                    {Touch::BreathAtRest, Depth::Level}};
    for (const FactoryClaims::Claim& claim : claims.claims)
    {
        const bool moving = claim.effect == Effect::Vibrato || claim.effect == Effect::Tremolo ||
                            claim.effect == Effect::DeeperMovement || claim.effect == Effect::ShallowerMovement;
        const auto compared = takesOf(claim.controller);
        for (Touch touch : {compared.first, compared.second, halfOf(claim)})
            takes[touch] = std::max(takes.count(touch) ? takes[touch] : Depth::Level,
                                    moving ? Depth::Movement : Depth::Tone);
    }
    return takes;
}

// The takes a patch plays where only the code they run is checked: its
// plain take and one other, a different one from patch to patch, so that
// the bank runs its controllers through different patches; the level alone
// of each, as its tone and movement serve the claims.
std::map<Touch, Depth> codeTakes(const std::map<Touch, Depth>& takes, std::size_t patch)
{
    std::vector<Touch> others;
    for (const auto& take : takes)
        if (take.first != Touch::Plain && !isHalf(take.first))
            others.push_back(take.first);
    return {{Touch::Plain, Depth::Level}, {others[patch % others.size()], Depth::Level}};
}

// The engine's random draws (noise seeds, random LFO steps) run on from
// take to take, so the bank is played in rounds, every patch's takes of one
// round before the next, and a take added later goes into a later round:
// each earlier take then keeps its draws. The half takes came after the
// others, breath at rest after them.
constexpr int kLastRound = 2;

int roundOf(Touch touch)
{
    return touch == Touch::BreathAtRest ? 2 : isHalf(touch) ? 1 : 0;
}

// The plain take's own checks: it sounds, cleanly, and ends in time.
void checkPlainTake(const std::string& at, const Take& plain, double allowance)
{
    EXPECT_FALSE(plain.nan) << at << "NaN in the output";
    EXPECT_GT(plain.rmsDb, -70.0) << at << "silent, RMS " << shown(plain.rmsDb, 1) << " dBFS";
    EXPECT_LT(plain.dc, 0.1) << at << "DC " << shown(100.0 * plain.dc, 1) << " % of the held chord's RMS";
    EXPECT_LE(plain.tail, allowance) << at << "still sounding " << shown(plain.tail, 2)
                                     << " s after the last note (its release and echo allow " << shown(allowance, 2)
                                     << " s)";
}

// No take goes over full scale, and a controller the description does not
// name moves the level little.
void checkControllerTakes(const std::string& at, const FactoryClaims::Reading& claims,
                          const std::map<Touch, Take>& takes)
{
    const Take& plain = takes.at(Touch::Plain);
    for (const auto& take : takes)
    {
        EXPECT_FALSE(take.second.nan) << at << touchName(take.first) << ": NaN in the output";
        EXPECT_LT(take.second.peak, 1.0) << at << touchName(take.first) << ": peak " << shown(take.second.peak, 3);
    }
    const std::pair<Touch, Controller> unnamed[] = {{Touch::ChannelPressure, Controller::Pressure},
                                                    {Touch::PolyPressure, Controller::Pressure},
                                                    {Touch::Breath, Controller::Breath},
                                                    {Touch::BreathAtRest, Controller::Breath}};
    for (const auto& check : unnamed)
    {
        const auto taken = takes.find(check.first);
        if (taken == takes.end())
            continue;
        const double change = taken->second.rmsDb - plain.rmsDb;
        if (!claims.names(check.second))
        {
            EXPECT_LE(std::fabs(change), kUnnamedChange)
                << at << touchName(check.first) << " moves the level " << shown(change, 1, true)
                << " dB, and the description names no " << FactoryClaims::name(check.second);
        }
    }
}

// Each claim measured; the figures printed for the designers.
void checkClaims(const std::string& at, const FactoryClaims::Reading& claims, const std::map<Touch, Take>& takes)
{
    for (const std::string& unchecked : claims.unchecked)
    {
        std::printf("    unchecked: %s\n", unchecked.c_str());
        ADD_FAILURE() << at << "description: " << unchecked;
    }
    for (const FactoryClaims::Claim& claim : claims.claims)
    {
        const auto compared = takesOf(claim.controller);
        const Verdict verdict = judge(claim.effect, takes.at(compared.first), takes.at(compared.second));
        std::printf("    %s %s, %s: %s  %s\n", verdict.passed ? "ok  " : "FAIL", FactoryClaims::name(claim.controller),
                    FactoryClaims::name(claim.effect), verdict.measured.c_str(), claim.part.c_str());
        EXPECT_TRUE(verdict.passed) << at << "\"" << claim.part << "\": " << FactoryClaims::name(claim.controller)
                                    << " " << FactoryClaims::name(claim.effect) << ": " << verdict.measured;
        const Touch halfTake = halfOf(claim);
        if (!verdict.passed || halfTake == Touch::Plain)
            continue;
        const std::optional<Figure> figure =
            gradedFigure(claim.effect, takes.at(compared.first), takes.at(compared.second));
        if (!figure)
            continue;
        const Verdict half = judgeHalf(*figure, FactoryClaims::name(claim.controller), takes.at(compared.first),
                                       takes.at(halfTake), takes.at(compared.second));
        std::printf("    %s %s at half, %s: %s  %s\n", half.passed ? "ok  " : "FAIL",
                    FactoryClaims::name(claim.controller), FactoryClaims::name(claim.effect), half.measured.c_str(),
                    claim.part.c_str());
        EXPECT_TRUE(half.passed) << at << "\"" << claim.part << "\": " << FactoryClaims::name(claim.effect) << ": "
                                 << half.measured;
    }
}

void printTakes(const std::string& name, const std::map<Touch, Take>& takes, double allowance)
{
    const Take& plain = takes.at(Touch::Plain);
    const auto change = [&](Touch touch)
    { return takes.count(touch) ? shown(takes.at(touch).rmsDb - plain.rmsDb, 1, true) : std::string("-"); };
    std::printf("%-24s loud %6.1f  rms %6.1f dBFS  pressure %5s  poly %5s  breath %5s  at 0 %5s dB  peak %.3f  "
                "centroid %5.0f Hz  overtones %5.1f dB  dc %4.1f %%  tail %5.2f s of %5.2f s\n",
                name.c_str(), plain.loudnessDb, plain.rmsDb, change(Touch::ChannelPressure).c_str(),
                change(Touch::PolyPressure).c_str(), change(Touch::Breath).c_str(), change(Touch::BreathAtRest).c_str(),
                plain.peak, plain.tone.centroidHz, plain.tone.overtonesDb, 100.0 * plain.dc, plain.tail, allowance);
}

TEST(FactoryVoicing, EveryPatchOfTheBank)
{
    const char* bank = std::getenv("ZENTROVA_FACTORY_BANK");
    if (!bank)
        GTEST_SKIP() << "CTest runs this once per bank, naming it in ZENTROVA_FACTORY_BANK";
    const std::string deliverable = std::string(bank).substr(0, std::string(bank).find('/'));
    const bool isEffect = deliverable == "Effect";
    const FactoryText::Bank text = FactoryText::readBank(std::string(ZENTROVA_FACTORY_SOURCE) + "/" + bank + ".txt");
    const std::string library = libraryPath(isEffect);
    const std::string folder = BundleLocation::fromLibraryPath(library) + "/Contents/Resources/Patches/" + bank;

    TemporaryHome home;
    HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = 512;
    settings.tempo = 120.0;
    settings.processLevel = kVstProcessLevelOffline;
    // Holds the library and its patch tree while each take plays from a
    // fresh instance.
    HostedPlugin keeper(library, settings);
    const WavFile::Stereo input = isEffect ? auditionEffectInput(static_cast<int>(kRate)) : WavFile::Stereo();
    // Under the sanitizers, where the release run has judged the sound
    // already, CMake asks for the code alone.
    const bool codeOnly = std::getenv("ZENTROVA_VOICING_CODE_ONLY") != nullptr;

    struct Played
    {
        const FactoryText::Patch* patch;
        Audition audition;
        FactoryClaims::Reading claims;
        double allowance;
        std::map<Touch, Depth> toPlay;
        std::map<Touch, Take> takes;
    };
    std::vector<Played> bankTakes;
    for (const FactoryText::Patch& patch : text.patches)
    {
        ChunkBuffer chunk;
        const std::string file = folder + "/" + patch.name + ".fxp";
        ASSERT_EQ(PatchFileHandler().loadPatch(file, chunk), kLoadProgramChunk) << file;
        Played played{&patch,
                      Audition(library, settings, chunk, isEffect ? &input : nullptr,
                               FactoryText::baseNote(patch.registerName)),
                      FactoryClaims::read(patch.description), tailAllowance(storedValues(chunk)), {}, {}};
        played.toPlay = codeOnly ? codeTakes(takesFor(played.claims), bankTakes.size()) : takesFor(played.claims);
        bankTakes.push_back(std::move(played));
    }
    for (int round = 0; round <= kLastRound; ++round)
        for (Played& played : bankTakes)
            for (const auto& take : played.toPlay)
                if (roundOf(take.first) == round)
                    played.takes[take.first] = played.audition.play(
                        take.first, take.second, take.first == Touch::Plain ? played.allowance + 0.25 : kTakeTail);

    std::vector<std::pair<std::string, double>> loudness;
    for (const Played& played : bankTakes)
    {
        const FactoryText::Patch& patch = *played.patch;
        loudness.emplace_back(patch.name, played.takes.at(Touch::Plain).loudnessDb);
        const std::string at = patch.file + ":" + std::to_string(patch.line) + ": " + patch.name + ": ";
        printTakes(patch.name, played.takes, played.allowance);
        checkPlainTake(at, played.takes.at(Touch::Plain), played.allowance);
        checkControllerTakes(at, played.claims, played.takes);
        if (!codeOnly)
            checkClaims(at, played.claims, played.takes);
    }
    writeFigures(deliverable, bankOf(text.file), loudness);
}

// Every patch within kLoudnessWindow of its library's median: all patches of
// the library for ZENTROVA_FACTORY_LIBRARY ("Instrument" or "Effect"), the
// bank's own for ZENTROVA_FACTORY_BANK, from the figures the bank entries
// wrote.
TEST(FactoryVoicing, LoudnessAcrossTheLibrary)
{
    const char* library = std::getenv("ZENTROVA_FACTORY_LIBRARY");
    const char* bank = std::getenv("ZENTROVA_FACTORY_BANK");
    if (!library && !bank)
        GTEST_SKIP() << "CTest runs this once per deliverable, naming it in ZENTROVA_FACTORY_LIBRARY";
    const std::string deliverable = library ? library : std::string(bank).substr(0, std::string(bank).find('/'));
    const std::string onlyBank = library ? std::string() : bankOf(bank);
    const LibraryFigures figures = readLibrary(deliverable);
    for (const std::string& stale : figures.stale)
        ADD_FAILURE() << stale << ": `ctest --test-dir build -L voicing` plays every bank";
    ASSERT_FALSE(figures.loudness.empty()) << deliverable << ": no figures";
    std::printf("%s library: median loudness %.1f dBFS over %zu banks\n", deliverable.c_str(), figures.median,
                figures.loudness.size());
    for (const auto& bankFigures : figures.loudness)
    {
        if (!onlyBank.empty() && bankFigures.first != onlyBank)
            continue;
        const FactoryText::Bank text =
            FactoryText::readBank(std::string(ZENTROVA_FACTORY_SOURCE) + "/" + deliverable + "/" +
                                  bankFigures.first + ".txt");
        for (const FactoryText::Patch& patch : text.patches)
        {
            const auto found = bankFigures.second.find(patch.name);
            if (found == bankFigures.second.end())
                continue;
            const double offset = found->second - figures.median;
            std::printf("%-24s loud %6.1f dBFS  %+5.1f dB from the library's median\n", patch.name.c_str(),
                        found->second, offset);
            EXPECT_LE(std::fabs(offset), kLoudnessWindow)
                << patch.file << ":" << patch.line << ": " << patch.name << ": loudness " << shown(found->second, 1)
                << " dBFS, " << shown(offset, 1, true) << " dB from the " << deliverable << " library's median "
                << shown(figures.median, 1) << " dBFS";
        }
    }
}
} // namespace
