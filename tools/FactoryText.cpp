/*
 * Parses the factory text. Each bank file is read line by line into patches holding settings,
 * chords, a description and a register, and each flavour folder into its sorted banks plus the
 * program list that fills the default bank. Problems are gathered with file and line rather than
 * stopping at the first, and one Error carrying all of them is thrown once a bank or folder is
 * done. Setting keys are not checked against the patch format here; the patch writer does that.
 */
#include "tools/FactoryText.h"

#include "Source/patchtree/FactoryLibrary.h"
#include "patches/PatchFileIo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace
{
std::string trimmed(const std::string& text)
{
    // Spaces, tabs, CR and LF are removed from both ends, and a line holding only these becomes
    // empty, so readers skip it as blank. Removing CR matters because files are read in binary
    // mode.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

std::string where(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

bool wholeNumber(const std::string& text, int low, int high, int& value)
{
    // At most four digits and no sign, so atoi cannot overflow and "-1" or "+5" fail; "0127"
    // passes as 127.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return false;
    value = std::atoi(text.c_str());
    // Both bounds are inclusive.
    return value >= low && value <= high;
}

// "N = note:velocity ..." of a chord line, or a reason.
std::string readChord(const std::string& key, const std::string& value, FactoryText::Chord& chord)
{
    // key.substr(5) keeps the space after "chord", which trimmed removes: "chord 2" gives "2".
    if (!wholeNumber(trimmed(key.substr(5)), 0, 15, chord.channel))
        return "a chord belongs to a MIDI channel from 0 to 15: \"chord N = note:velocity ...\"";
    std::size_t at = 0;
    while (at < value.size())
    {
        const std::size_t start = value.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(value.find_first_of(" \t", start), value.size());
        const std::string pair = value.substr(start, end - start);
        const std::size_t colon = pair.find(':');
        int note = 0;
        int velocity = 0;
        // Each token must be note:velocity, with note 0-127 and velocity 1-127. "60:100 64:90"
        // gives (60,100),(64,90), while "60:0" or "60" is refused, and the first bad pair ends the
        // read.
        if (colon == std::string::npos || !wholeNumber(pair.substr(0, colon), 0, 127, note) ||
            !wholeNumber(pair.substr(colon + 1), 1, 127, velocity))
            return "\"" + pair + "\" is no note:velocity pair (note 0-127, velocity 1-127)";
        chord.keys.emplace_back(note, velocity);
        at = end;
    }
    if (chord.keys.empty())
        return "a chord needs at least one note:velocity pair";
    // An empty reason means the chord was read.
    return std::string();
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FactoryText::Error({path + ": cannot be read"});
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}
} // namespace

FactoryText::Error::Error(const std::vector<std::string>& problems)
    : std::runtime_error(problems.empty() ? std::string() : problems.front()), m_problems(problems)
{
}

FactoryText::Bank FactoryText::readBank(const std::string& path)
{
    std::vector<std::string> problems;
    Bank bank = readBank(path, problems);
    if (!problems.empty())
        throw Error(problems);
    return bank;
}

FactoryText::Bank FactoryText::readBank(const std::string& path, std::vector<std::string>& problems)
{
    Bank bank;
    bank.file = path;
    // The bank is named by the file's stem, so "Pads.txt" gives "Pads".
    bank.name = std::filesystem::path(path).stem().string();
    // Patch names are tracked across the whole bank, while settingLines and chordChannels are
    // cleared at each patch header.
    std::map<std::string, int> patchLines;
    std::map<std::string, int> settingLines;
    std::set<int> chordChannels;
    const std::vector<std::string> lines = readLines(path);
    Patch* patch = nullptr;
    for (std::size_t index = 0; index < lines.size(); ++index)
    {
        const int number = static_cast<int>(index) + 1;
        const std::string line = trimmed(lines[index]);
        if (line.empty() || line[0] == '#')
            continue;
        const auto fail = [&](const std::string& reason) { problems.push_back(where(path, number) + reason); };
        if (line.front() == '[' && line.back() == ']')
        {
            bank.patches.emplace_back();
            // The pointer is taken again after each emplace_back, so growth of bank.patches never
            // leaves it stale; only the newest patch is written through it.
            patch = &bank.patches.back();
            patch->name = trimmed(line.substr(1, line.size() - 2));
            patch->file = path;
            patch->line = number;
            settingLines.clear();
            chordChannels.clear();
            // The name becomes the patch's file name and its tree address.
            if (patch->name.empty())
                fail("a patch needs a name");
            else if (safePatchFileName(patch->name) != patch->name)
                fail("\"" + patch->name + "\" cannot be a file's name (no \"/\", control characters or leading \".\")");
            else if (!patchLines.emplace(patch->name, number).second)
                fail("a second patch named \"" + patch->name + "\" in this bank (the first is at line " +
                     std::to_string(patchLines[patch->name]) + ")");
            // A patch with a faulty name is still kept, so the lines under it attach to it and not
            // to the patch before.
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            fail("cannot read \"" + line + "\": a line is [Patch Name] or Key = value");
            continue;
        }
        // A line with no "=" is reported as unreadable even before the first header; only Key =
        // value lines are reported as coming too early.
        if (!patch)
        {
            fail("\"" + line + "\" comes before the first [Patch Name]");
            continue;
        }
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key.empty())
        {
            fail("a setting needs a key before its \"=\"");
            continue;
        }
        // The prefix is case-sensitive and needs the space. Chord lines skip the duplicate-key
        // test; a repeated channel is caught by chordChannels instead.
        if (key.compare(0, 6, "chord ") == 0)
        {
            Chord chord;
            chord.line = number;
            const std::string reason = readChord(key, value, chord);
            if (!reason.empty())
                fail(reason);
            else if (!chordChannels.insert(chord.channel).second)
                fail("a second chord for channel " + std::to_string(chord.channel));
            else
                patch->chords.push_back(chord);
            continue;
        }
        // The duplicate test covers description and register too, so a second description is
        // reported as given twice.
        if (!settingLines.emplace(key, number).second)
        {
            fail(key + " is given twice (also at line " + std::to_string(settingLines[key]) + ")");
            continue;
        }
        if (key == "description")
        {
            // An empty description is reported here and again after the loop as "has no
            // description", which gives two problems for one line.
            if (value.empty())
                fail("the description is empty");
            patch->description = value;
        }
        else if (key == "register")
        {
            // Only these three exact lowercase words are taken.
            if (value != "low" && value != "mid" && value != "high")
                fail("register is low, mid or high, not \"" + value + "\"");
            else
                patch->registerName = value;
        }
        else
        {
            // All other keys are kept with their line, unchecked, for the writer to test against
            // the patch format.
            patch->settings.push_back(Setting{key, value, number});
        }
    }
    for (const Patch& each : bank.patches)
        if (each.description.empty())
            problems.push_back(where(path, each.line) + "\"" + each.name + "\" has no description");
    return bank;
}

FactoryText::Flavour FactoryText::readFlavour(const std::string& folder)
{
    Flavour flavour;
    std::error_code error;
    // A missing or unreadable folder gives an empty flavour and no problem.
    if (!std::filesystem::is_directory(folder, error))
        return flavour;
    std::vector<std::string> paths;
    // Only regular files ending in ".txt" are banks; Programs.list and any other file are skipped
    // here.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            paths.push_back(entry.path().string());
    // Sorting fixes the bank order independent of directory order, and with it the table's order
    // and the default program order used when no list is given.
    std::sort(paths.begin(), paths.end());

    std::vector<std::string> problems;
    for (const std::string& path : paths)
    {
        Bank bank = readBank(path, problems);
        // The reserved name is reported, but the bank is still kept so its own problems also show.
        if (bank.name == FactoryLibrary::kProgramsBank)
            problems.push_back(path + ": \"" + bank.name + "\" is the default bank's name; name the bank otherwise");
        flavour.banks.push_back(std::move(bank));
    }

    // Where each patch of the default bank comes from, by its name: its
    // file in the default bank is named after it.
    std::map<std::string, std::string> chosen;
    // The default bank names its files by patch name alone, so a second program with a patch name
    // already chosen is refused and reported with both places.
    const auto choose = [&](const Program& program, const std::string& at)
    {
        const auto earlier = chosen.emplace(program.patch, at);
        if (!earlier.second)
        {
            problems.push_back(at + "the default bank would hold two patches named \"" + program.patch +
                               "\" (the other from " + earlier.first->second + ")");
            return;
        }
        flavour.programs.push_back(program);
    };
    const std::string listPath = folder + "/" + programListFile();
    if (std::filesystem::exists(listPath, error))
    {
        // The pointers stay valid because flavour.banks is not changed after this point.
        std::map<std::string, const Bank*> banks;
        for (const Bank& bank : flavour.banks)
            banks[bank.name] = &bank;
        const std::vector<std::string> lines = readLines(listPath);
        for (std::size_t index = 0; index < lines.size(); ++index)
        {
            const int number = static_cast<int>(index) + 1;
            const std::string line = trimmed(lines[index]);
            if (line.empty() || line[0] == '#')
                continue;
            const std::string at = where(listPath, number);
            const std::size_t slash = line.find('/');
            // A line "Pads / Warm Pad" gives bank "Pads" and patch "Warm Pad", split at the first
            // "/". A line without "/" leaves the bank empty and takes the whole line as the patch.
            Program program{slash == std::string::npos ? std::string() : trimmed(line.substr(0, slash)),
                            slash == std::string::npos ? line : trimmed(line.substr(slash + 1)), listPath, number};
            const auto bank = banks.find(program.bank);
            const bool found =
                bank != banks.end() && std::any_of(bank->second->patches.begin(), bank->second->patches.end(),
                                                   [&](const Patch& patch) { return patch.name == program.patch; });
            if (!found)
            {
                problems.push_back(at + "\"" + line + "\" names no patch: a line is Bank/Patch Name of a bank here");
                continue;
            }
            // The limit is tested only on lines that name a patch. With kMaxPrograms already
            // chosen, the next valid line reports the overflow and ends the list.
            if (static_cast<int>(flavour.programs.size()) == kMaxPrograms)
            {
                problems.push_back(at + "more than " + std::to_string(kMaxPrograms) + " programs");
                break;
            }
            choose(program, at);
        }
    }
    else
    {
        // With no list, the programs are every patch in sorted bank and text order until
        // kMaxPrograms is reached; the rest are left out without a problem.
        for (const Bank& bank : flavour.banks)
            for (const Patch& patch : bank.patches)
                if (static_cast<int>(flavour.programs.size()) < kMaxPrograms)
                    choose(Program{bank.name, patch.name, std::string(), 0}, where(patch.file, patch.line));
    }
    // The folder's problems are thrown together only after every bank and the list are read.
    if (!problems.empty())
        throw Error(problems);
    return flavour;
}

std::string FactoryText::programListFile()
{
    // The list file is named by the default bank's name followed by the library's list extension.
    return std::string(FactoryLibrary::kProgramsBank) + FactoryLibrary::kListExtension;
}

const std::vector<std::pair<std::string, std::string>>& FactoryText::baseSettings()
{
    // Both controller amounts start at 0, which is why checkRoutings asks for an amount wherever a
    // routing's source or destination is set.
    static const std::vector<std::pair<std::string, std::string>> settings = {{"Controller1Amount", "0"},
                                                                              {"Controller2Amount", "0"}};
    return settings;
}

int FactoryText::baseNote(const std::string& registerName)
{
    // "low" maps to 36 and "high" to 60; any other name, including "mid" and an empty one, maps to
    // 48.
    if (registerName == "low")
        return 36;
    if (registerName == "high")
        return 60;
    return 48;
}
