// Every factory patch of one bank (ZENTROVA_FACTORY_BANK, "Instrument/Basses"
// for instance; CTest runs one entry per bank) played through the built
// plug-in as the designers' audition plays it: the instrument a phrase of
// single notes and a three-note chord at velocity 100 in the patch's
// register, the effect a drum loop then a sine sweep with a chord held
// through them, the host's tempo 120 and its transport running. Each patch
// sounds, without NaN, within 3 dB of its bank's median RMS over the played
// part, peaks under 1.0, holds its chord with little DC, and is silent
// within its release and echo time after the last note.

#include "Source/shared/BundleLocation.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "patches/PatchFileIo.h"
#include "tests/support/TemporaryHome.h"
#include "tools/FactoryText.h"
#include "tools/HostedPlugin.h"
#include "tools/MidiSequence.h"
#include "tools/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// Under -60 dBFS is silence.
constexpr float kSilence = 1e-3f;
// Beyond what the designers aim for (8 s), the audition's own limit.
constexpr double kLongestTail = 9.5;

struct Phrase
{
    MidiSequence sequence;
    // When the last note ends, and the part of the held chord DC is measured over.
    double end = 0.0;
    double chordFrom = 0.0;
    double chordTo = 0.0;
};

void addNote(MidiSequence& sequence, double start, double length, int note)
{
    sequence.add(start, 0x90, static_cast<unsigned char>(note), 100);
    sequence.add(start + length, 0x80, static_cast<unsigned char>(note), 0);
}

// Four single notes of 0.4 s, then a chord held 2 s.
Phrase instrumentPhrase(int base)
{
    Phrase phrase;
    double start = 0.1;
    for (int step : {0, 7, 12, 5})
    {
        addNote(phrase.sequence, start, 0.4, base + step);
        start += 0.5;
    }
    const double chord = start + 0.1;
    for (int step : {0, 4, 7})
        addNote(phrase.sequence, chord, 2.0, base + step);
    phrase.end = chord + 2.0;
    phrase.chordFrom = chord + 1.0;
    phrase.chordTo = chord + 2.0;
    return phrase;
}

Phrase effectPhrase()
{
    Phrase phrase;
    for (int note : {48, 55, 60})
        addNote(phrase.sequence, 0.1, 7.9, note);
    phrase.end = 8.0;
    phrase.chordFrom = 4.0;
    phrase.chordTo = 7.9;
    return phrase;
}

// 4 s of a drum loop at 120 bpm, then 4 s of a sine sweeping from 50 Hz to
// 8 kHz, the same in both channels.
WavFile::Stereo effectInput()
{
    const int rate = static_cast<int>(kRate);
    std::vector<double> left(static_cast<std::size_t>(8 * rate), 0.0);
    std::uint64_t seed = 12345;
    const auto noise = [&seed]
    {
        seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return static_cast<double>(seed) / 0x3FFFFFFF - 1.0;
    };
    const int beat = rate / 2;
    for (int b = 0; b < 8; ++b)
    {
        const std::size_t s = static_cast<std::size_t>(b * beat);
        if (b % 2 == 0)
        {
            double phase = 0.0;
            for (int k = 0; k < rate / 4; ++k)
            {
                phase += 2 * M_PI * (45 + 120 * std::exp(-k / (0.03 * rate))) / rate;
                left[s + k] += 0.6 * std::sin(phase) * std::exp(-k / (0.09 * rate));
            }
        }
        else
        {
            for (int k = 0; k < rate / 5; ++k)
            {
                const double hit = 0.35 * noise() * std::exp(-k / (0.05 * rate));
                left[s + k] += hit + 0.2 * std::sin(2 * M_PI * 190 * k / rate) * std::exp(-k / (0.03 * rate));
            }
        }
        for (int hat : {0, beat / 2})
            for (int k = 0; k < rate / 20; ++k)
                left[s + hat + k] += 0.12 * noise() * std::exp(-k / (0.008 * rate));
    }
    double phase = 0.0;
    for (int k = 0; k < 4 * rate; ++k)
    {
        phase += 2 * M_PI * 50 * std::pow(160.0, k / (4.0 * rate)) / rate;
        left[static_cast<std::size_t>(4 * rate + k)] = 0.25 * std::sin(phase);
    }
    WavFile::Stereo input;
    input.left.assign(left.begin(), left.end());
    input.right = input.left;
    input.sampleRate = rate;
    return input;
}

// A figure as the designers' audition prints it.
std::string shown(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Figures
{
    double rmsDb = -200.0;
    double peak = 0.0;
    double dc = 0.0;
    double tail = 0.0;
    bool nan = false;
};

Figures measure(const OfflineRenderer::Result& render, const Phrase& phrase)
{
    Figures figures;
    const std::vector<float>* channels[] = {&render.left, &render.right};
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    double squares = 0.0;
    for (const std::vector<float>* channel : channels)
    {
        for (std::size_t i = 0; i < channel->size(); ++i)
        {
            const float x = (*channel)[i];
            figures.nan = figures.nan || std::isnan(x);
            figures.peak = std::max(figures.peak, static_cast<double>(std::fabs(x)));
            if (i >= at(0.1) && i < at(phrase.end))
                squares += static_cast<double>(x) * x;
        }
        double sum = 0.0;
        double chordSquares = 0.0;
        for (std::size_t i = at(phrase.chordFrom); i < at(phrase.chordTo); ++i)
        {
            sum += (*channel)[i];
            chordSquares += static_cast<double>((*channel)[i]) * (*channel)[i];
        }
        const double count = static_cast<double>(at(phrase.chordTo) - at(phrase.chordFrom));
        if (chordSquares > 0.0)
            figures.dc = std::max(figures.dc, std::fabs(sum / count) / std::sqrt(chordSquares / count));
    }
    const double rms = std::sqrt(squares / std::max<double>(1.0, 2.0 * static_cast<double>(at(phrase.end) - at(0.1))));
    figures.rmsDb = rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
    std::size_t last = 0;
    for (std::size_t i = render.left.size(); i-- > 0;)
        if (std::fabs(render.left[i]) > kSilence || std::fabs(render.right[i]) > kSilence)
        {
            last = i;
            break;
        }
    figures.tail = std::max(0.0, static_cast<double>(last) / kRate - phrase.end);
    return figures;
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

TEST(FactoryVoicing, EveryPatchOfTheBank)
{
    const char* bank = std::getenv("ZENTROVA_FACTORY_BANK");
    if (!bank)
        GTEST_SKIP() << "CTest runs this once per bank, naming it in ZENTROVA_FACTORY_BANK";
    const std::string flavour = std::string(bank).substr(0, std::string(bank).find('/'));
    const bool isEffect = flavour == "Effect";
    const FactoryText::Bank text = FactoryText::readBank(std::string(ZENTROVA_FACTORY_SOURCE) + "/" + bank + ".txt");
    const std::string library = isEffect ? ZENTROVA_EFFECT_PLUGIN_PATH : ZENTROVA_INSTRUMENT_PLUGIN_PATH;
    const std::string folder = BundleLocation::fromLibraryPath(library) + "/Contents/Resources/Patches/" + bank;

    TemporaryHome home;
    HostSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = 512;
    settings.tempo = 120.0;
    settings.processLevel = kVstProcessLevelOffline;
    // Holds the library and its patch tree while each patch plays from a
    // fresh instance, at the song's start.
    HostedPlugin keeper(library, settings);
    const WavFile::Stereo input = isEffect ? effectInput() : WavFile::Stereo();

    std::map<std::string, Figures> figures;
    for (const FactoryText::Patch& patch : text.patches)
    {
        ChunkBuffer chunk;
        const std::string file = folder + "/" + patch.name + ".fxp";
        ASSERT_EQ(PatchFileHandler().loadPatch(file, chunk), kLoadProgramChunk) << file;
        const Phrase phrase = isEffect ? effectPhrase() : instrumentPhrase(FactoryText::baseNote(patch.registerName));
        const double allowance = tailAllowance(storedValues(chunk));

        HostedPlugin plugin(library, settings);
        ASSERT_NE(plugin.setChunk(std::vector<unsigned char>(chunk.data, chunk.data + chunk.size), true), 0)
            << patch.name;
        const Figures measured = measure(OfflineRenderer::render(plugin, phrase.sequence, phrase.end + allowance + 0.25,
                                                                 isEffect ? &input : nullptr),
                                         phrase);
        figures[patch.name] = measured;
        std::printf("%-24s rms %6.1f dBFS  peak %.3f  dc %4.1f %%  tail %5.2f s of %5.2f s\n", patch.name.c_str(),
                    measured.rmsDb, measured.peak, 100.0 * measured.dc, measured.tail, allowance);
        const std::string at = patch.file + ":" + std::to_string(patch.line) + ": " + patch.name + ": ";
        EXPECT_FALSE(measured.nan) << at << "NaN in the output";
        EXPECT_GT(measured.rmsDb, -70.0) << at << "silent, RMS " << shown(measured.rmsDb, 1) << " dBFS";
        EXPECT_LT(measured.peak, 1.0) << at << "peak " << shown(measured.peak, 3);
        EXPECT_LT(measured.dc, 0.1) << at << "DC " << shown(100.0 * measured.dc, 1) << " % of the held chord's RMS";
        EXPECT_LE(measured.tail, allowance)
            << at << "still sounding " << shown(measured.tail, 2)
            << " s after the last note (its release and echo allow " << shown(allowance, 2) << " s)";
    }

    std::vector<double> loudness;
    for (const auto& entry : figures)
        loudness.push_back(entry.second.rmsDb);
    std::sort(loudness.begin(), loudness.end());
    const std::size_t n = loudness.size();
    ASSERT_GT(n, 0u) << bank << " holds no patch";
    const double median = n % 2 == 1 ? loudness[n / 2] : 0.5 * (loudness[n / 2 - 1] + loudness[n / 2]);
    for (const FactoryText::Patch& patch : text.patches)
    {
        const double offset = figures[patch.name].rmsDb - median;
        EXPECT_LE(std::fabs(offset), 3.0)
            << patch.file << ":" << patch.line << ": " << patch.name << ": RMS " << shown(figures[patch.name].rmsDb, 1)
            << " dBFS, " << shown(offset, 1) << " dB from the bank's median " << shown(median, 1) << " dBFS";
    }
}
} // namespace
