#pragma once

#include <functional>
#include <string>
#include <vector>

class HostedPlugin;

// One parameter of a benchmark patch: the normalised value handed to
// setParameter and the text the plug-in must then display for it (none to
// accept whatever it shows). A negative index looks the parameter up by name.
struct ParameterSetting
{
    int index;
    float value;
    std::string expected;
    std::string name;
};

struct BenchmarkNote
{
    int channel; // 0..15
    int note;
};

// A plug-in under test: where it is, the demanding patch for a voice count,
// the notes that make that many voices sound, and a wave change for the
// middle of the run.
struct BenchmarkSubject
{
    std::string label;
    std::string path;
    // A program chunk the plug-in loads before the patch's settings, so that
    // what they leave alone is the same whatever it opens with; empty for none.
    std::vector<unsigned char> startChunk;
    std::function<std::vector<ParameterSetting>(int voices)> patch;
    std::function<std::vector<BenchmarkNote>(int voices)> notes;
    std::vector<ParameterSetting> waveChange;
    // Settings over the start chunk under which each note takes one voice,
    // up to 16 notes at once: ours its default patch at "Poly 16" without
    // unison, the peer its patch.
    std::vector<ParameterSetting> onePerNote;
    // The first oscillator's wave and how many it offers, for the action
    // benchmark's wave change: none where changing it is no work of note.
    int waveParameter = -1;
    int waveCount = 0;
    // How the action benchmark changes its program. By MIDI: ours loads the
    // patch on its worker and plays it from a later block than the one that
    // brings the change, which it marks by asking the host to update its
    // display. Otherwise by the host's program call, timed with the block
    // after it: the peer keeps MIDI program changes within a bank of empty
    // presets, and loads a program in the call.
    bool programChangeByMidi = false;
    // The parameter that latches held notes, let go with the last note when
    // a sound sets it; -1 for none.
    int holdParameter = -1;

    // Our instrument: sawtooth and PWM, noise, the four-pole low pass swept
    // by its envelope, chorus and echo, voices stacked 16 to a MIDI channel.
    static BenchmarkSubject zentrova(const std::string& path);
    // amsynth, as close as its controls allow: sawtooth and pulse, the
    // 24 dB low pass swept by its envelope, reverb; one voice per note.
    static BenchmarkSubject peer(const std::string& path);
};

// Loads the subject's start chunk, then sets its patch for the voice count.
std::vector<std::string> applyPatch(HostedPlugin& plugin, const BenchmarkSubject& subject, int voices);

// Sets every parameter of the list and reads its display back. Throws
// std::runtime_error naming the parameter whose display differs from the
// expected text, or whose name the plug-in does not know. Returns one
// "name = display label" line per parameter.
std::vector<std::string> applySettings(HostedPlugin& plugin, const std::vector<ParameterSetting>& settings);
