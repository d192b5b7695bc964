// zentrova-audition-compare: how far a change of the engine moves the sound
// of the factory library. Every program of a deliverable's default bank
// plays the plain take of the voicing audition (the instrument a phrase of
// four notes and a three-note chord held 2 s at velocity 100 in the patch's
// register, the effect a chord held through a drum loop and a sine sweep at
// its input; tempo 120, offline at 48 kHz) through two builds, and each
// take's third-octave band levels (25 Hz to 20 kHz) and overall level are
// compared:
//
//   zentrova-audition-compare BEFORE.so AFTER.so [--effect] [--factory DIR]
//                             [--bands DB] [--programs N]
//
// --effect plays the effect's bank (the plug-ins are then effect builds);
// --factory the folder of the bank texts (default resources/factory);
// --bands how far below a take's strongest band a band still counts
// (default 70 dB: further down, a difference of a fraction of a dB is no
// change anyone hears and only measures rounding); --programs the first N
// programs only. Exit status 1 when a program moves a band by more than
// 0.5 dB or its level by more than 0.2 dB.

#include "dsp/Fft.h"
#include "tools/AuditionInput.h"
#include "tools/CommandLine.h"
#include "tools/FactoryText.h"
#include "tools/HostedPlugin.h"
#include "tools/MidiSequence.h"
#include "tools/OfflineRenderer.h"
#include "tools/WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// The longest tail the audition allows, and a little more.
constexpr double kTail = 9.75;
constexpr double kMostBandChange = 0.5;
constexpr double kMostLevelChange = 0.2;
constexpr int kBands = 30;

struct Options
{
    std::string before;
    std::string after;
    std::string factory = "resources/factory";
    bool effect = false;
    double bandFloor = 70.0;
    int programs = FactoryText::kMaxPrograms;
};

void usage(std::FILE* out)
{
    std::fputs("usage: zentrova-audition-compare BEFORE.so AFTER.so [options]\n"
               "  --effect        the effect's bank, played with its input (the plug-ins are effect builds)\n"
               "  --factory DIR   the folder of the bank texts (default resources/factory)\n"
               "  --bands DB      bands further below a take's strongest are not compared (default 70)\n"
               "  --programs N    the first N programs only\n"
               "  --help, -h      print this\n",
               out);
}

bool parse(int argc, char** argv, Options& options)
{
    std::vector<std::string> plugins;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--effect")
            options.effect = true;
        else if (argument == "--factory")
            options.factory = optionValue(argc, argv, i);
        else if (argument == "--bands")
            options.bandFloor = numberValue(argument, optionValue(argc, argv, i), 10.0, 200.0, "dB");
        else if (argument == "--programs")
            options.programs =
                static_cast<int>(wholeValue(argument, optionValue(argc, argv, i), 1, FactoryText::kMaxPrograms));
        else if (!argument.empty() && argument[0] == '-')
            unknownArgument(argument);
        else
            plugins.push_back(argument);
    }
    if (plugins.size() != 2)
        throw UsageError("two plug-ins, the one before and the one after");
    options.before = plugins[0];
    options.after = plugins[1];
    return true;
}

void addNote(MidiSequence& sequence, double start, double length, int note)
{
    sequence.add(start, 0x90, static_cast<unsigned char>(note), 100);
    sequence.add(start + length, 0x80, static_cast<unsigned char>(note), 0);
}

// As the voicing test plays its plain take.
MidiSequence instrumentPhrase(int base, double& end)
{
    MidiSequence phrase;
    double start = 0.1;
    for (int step : {0, 7, 12, 5})
    {
        addNote(phrase, start, 0.4, base + step);
        start += 0.5;
    }
    const double chord = start + 0.1;
    for (int step : {0, 4, 7})
        addNote(phrase, chord, 2.0, base + step);
    end = chord + 2.0;
    return phrase;
}

MidiSequence effectPhrase(double& end)
{
    MidiSequence phrase;
    for (int note : {48, 55, 60})
        addNote(phrase, 0.1, 7.9, note);
    end = 8.0;
    return phrase;
}

struct Levels
{
    // Of the whole take, both channels; -200 for silence.
    double levelDb = -200.0;
    std::array<double, kBands> bandDb{};
};

double decibels(double energy)
{
    return energy > 0.0 ? 10.0 * std::log10(energy) : -200.0;
}

double bandCentre(int band)
{
    // 25 Hz to 20 kHz, three bands an octave.
    return 1000.0 * std::pow(2.0, (band - 16) / 3.0);
}

// Band energies of one channel, from one transform of the whole take.
void addBands(const std::vector<float>& samples, std::array<double, kBands>& energy)
{
    int size = 4;
    while (size < static_cast<int>(samples.size()))
        size *= 2;
    std::vector<float> buffer(static_cast<std::size_t>(size), 0.0f);
    std::copy(samples.begin(), samples.end(), buffer.begin());
    Fft fft(size);
    fft.forward(buffer.data(), buffer.data());
    const int half = size / 2;
    for (int band = 0; band < kBands; ++band)
    {
        const double low = bandCentre(band) * std::pow(2.0, -1.0 / 6.0);
        const double high = bandCentre(band) * std::pow(2.0, 1.0 / 6.0);
        const int first = std::max(1, static_cast<int>(std::ceil(low * size / kRate)));
        const int last = std::min(half - 1, static_cast<int>(std::ceil(high * size / kRate)) - 1);
        for (int bin = first; bin <= last; ++bin)
        {
            const double re = buffer[static_cast<std::size_t>(bin)];
            const double im = buffer[static_cast<std::size_t>(half + bin)];
            energy[static_cast<std::size_t>(band)] += re * re + im * im;
        }
    }
}

Levels measure(const OfflineRenderer::Result& take)
{
    Levels levels;
    double squares = 0.0;
    for (const std::vector<float>* channel : {&take.left, &take.right})
        for (float sample : *channel)
            squares += static_cast<double>(sample) * sample;
    const double count = 2.0 * static_cast<double>(take.left.size());
    levels.levelDb = decibels(count > 0.0 ? squares / count : 0.0);
    std::array<double, kBands> energy{};
    addBands(take.left, energy);
    addBands(take.right, energy);
    for (int band = 0; band < kBands; ++band)
        levels.bandDb[static_cast<std::size_t>(band)] = decibels(energy[static_cast<std::size_t>(band)]);
    return levels;
}

struct Change
{
    double band = 0.0;
    double bandHz = 0.0;
    double level = 0.0;
};

Change compare(const Levels& before, const Levels& after, double floorDb)
{
    Change change;
    const double strongest = std::max(*std::max_element(before.bandDb.begin(), before.bandDb.end()),
                                      *std::max_element(after.bandDb.begin(), after.bandDb.end()));
    for (int band = 0; band < kBands; ++band)
    {
        const double a = before.bandDb[static_cast<std::size_t>(band)];
        const double b = after.bandDb[static_cast<std::size_t>(band)];
        if (std::max(a, b) < strongest - floorDb)
            continue;
        if (std::fabs(b - a) > std::fabs(change.band))
        {
            change.band = b - a;
            change.bandHz = bandCentre(band);
        }
    }
    change.level = after.levelDb - before.levelDb;
    return change;
}

int run(const Options& options)
{
    const FactoryText::Flavour flavour =
        FactoryText::readFlavour(options.factory + (options.effect ? "/Effect" : "/Instrument"));
    std::map<std::string, std::string> registers;
    for (const FactoryText::Bank& bank : flavour.banks)
        for (const FactoryText::Patch& patch : bank.patches)
            registers[bank.name + "/" + patch.name] = patch.registerName;
    const WavFile::Stereo input = auditionEffectInput(static_cast<int>(kRate));
    const int programs = std::min(options.programs, static_cast<int>(flavour.programs.size()));
    std::printf("%d programs, third-octave bands within %.0f dB of a take's strongest; at most %.1f dB a band and "
                "%.1f dB in level\n",
                programs, options.bandFloor, kMostBandChange, kMostLevelChange);
    Change worstBand, worstLevel;
    std::string worstBandName, worstLevelName;
    int over = 0;
    for (int program = 0; program < programs; ++program)
    {
        const FactoryText::Program& entry = flavour.programs[static_cast<std::size_t>(program)];
        const std::string name = entry.bank + "/" + entry.patch;
        const int base = FactoryText::baseNote(registers.count(name) ? registers[name] : "mid");
        Levels taken[2];
        const std::string libraries[2] = {options.before, options.after};
        for (int i = 0; i < 2; ++i)
        {
            HostSettings settings;
            settings.sampleRate = kRate;
            settings.blockSize = 512;
            settings.tempo = 120.0;
            settings.processLevel = kVstProcessLevelOffline;
            settings.recordCalls = false;
            HostedPlugin plugin(libraries[i], settings);
            plugin.dispatch(effSetProgram, 0, program);
            double end = 0.0;
            const MidiSequence phrase = options.effect ? effectPhrase(end) : instrumentPhrase(base, end);
            taken[i] = measure(OfflineRenderer::render(plugin, phrase, end + kTail, options.effect ? &input : nullptr));
        }
        const Change change = compare(taken[0], taken[1], options.bandFloor);
        const bool fine = std::fabs(change.band) <= kMostBandChange && std::fabs(change.level) <= kMostLevelChange;
        over += fine ? 0 : 1;
        std::printf("%3d %-40.40s band %+7.3f dB at %5.0f Hz  level %+7.3f dB%s\n", program, name.c_str(), change.band,
                    change.bandHz, change.level, fine ? "" : "  OVER");
        std::fflush(stdout);
        if (std::fabs(change.band) >= std::fabs(worstBand.band))
        {
            worstBand = change;
            worstBandName = name;
        }
        if (std::fabs(change.level) >= std::fabs(worstLevel.level))
        {
            worstLevel = change;
            worstLevelName = name;
        }
    }
    std::printf("most: band %+.3f dB at %.0f Hz (%s), level %+.3f dB (%s); %d over\n", worstBand.band, worstBand.bandHz,
                worstBandName.c_str(), worstLevel.level, worstLevelName.c_str(), over);
    return over == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    return runCommandLine<Options>("zentrova-audition-compare", argc, argv, parse, usage, run);
}
