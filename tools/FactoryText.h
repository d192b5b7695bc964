#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The factory library as the repository holds it: per deliverable a folder
// of bank texts (the bank is the file's name without ".txt") and an optional
// "Programs.list" of the default bank. A patch names only what differs from
// the factory base (baseSettings()):
//
//   # comment
//   [Patch Name]
//   description = one line
//   register = low | mid | high
//   Key = value text
//   chord N = note:velocity ...
//
// Reading checks the form of the text; what the plug-in makes of the keys
// and values is checked where the patches are written, and what a
// description promises about a controller or velocity (FactoryClaims) where
// the patches are voiced.
//
// The factory base is the default patch with both controller routings
// silent (Controller1Amount and Controller2Amount 0; their sources and
// destinations stay aftertouch to Filter Freq and to Drive), so that
// pressure changes a factory patch only where its text says so. A patch
// that names a routing's source or destination names its amount too.
class FactoryText
{
public:
    // Every fault of the text, each "file:line: reason".
    class Error : public std::runtime_error
    {
    public:
        explicit Error(const std::vector<std::string>& problems);
        const std::vector<std::string>& problems() const { return m_problems; }

    private:
        std::vector<std::string> m_problems;
    };

    struct Setting
    {
        std::string key;
        std::string value;
        int line = 0;
    };

    struct Chord
    {
        int channel = 0;
        std::vector<std::pair<int, int>> keys;
        int line = 0;
    };

    struct Patch
    {
        std::string name;
        std::string description;
        // "low", "mid" or "high": where a test plays it (C2, C3 or C4).
        std::string registerName = "mid";
        std::vector<Setting> settings;
        std::vector<Chord> chords;
        std::string file;
        int line = 0;
    };

    struct Bank
    {
        std::string name;
        std::string file;
        std::vector<Patch> patches;
    };

    // One patch of the default bank, in program order.
    struct Program
    {
        std::string bank;
        std::string patch;
        // The list's file and line; empty and 0 for a chosen default.
        std::string file;
        int line = 0;
    };

    struct Flavour
    {
        std::vector<Bank> banks;
        std::vector<Program> programs;
    };

    // The host's program count: the default bank holds at most this many.
    static constexpr int kMaxPrograms = 128;
    // The default bank (FactoryLibrary::kProgramsBank) and its list.
    static std::string programListFile();

    // Throws Error naming every fault.
    static Bank readBank(const std::string& path);
    // The banks of folder in name order and its default bank: the list's
    // patches, or without a list the first kMaxPrograms patches in bank
    // order. A folder that does not exist holds nothing.
    static Flavour readFlavour(const std::string& folder);
    // What the factory base changes of the default patch, as key and value
    // text; a patch's own value of a key replaces the base's.
    static const std::vector<std::pair<std::string, std::string>>& baseSettings();
    // The MIDI note a register's phrase is based on.
    static int baseNote(const std::string& registerName);

private:
    // What could be read, with the faults added to problems.
    static Bank readBank(const std::string& path, std::vector<std::string>& problems);
};
