/*
 * Turns each parsed patch into a plug-in state, checks that state against the text, and saves the
 * states as patch files. For each patch, patchDocument lays the patch's settings over the base
 * settings as the XML of a patch chunk. makeState feeds that XML to a fresh ZentrovaState and
 * compares what the state kept with what the text said. write saves states only after every patch
 * of the flavour has passed. WriterOwner stands in as the states' owner and answers only the file
 * settings, and every problem carries the text's file and line.
 */
#include "tools/FactoryPatchWriter.h"

#include "Source/patchtree/FactoryLibrary.h"
#include "Source/state/PatchVersion.h"
#include "Source/state/ZentrovaState.h"
#include "Source/state/ZentrovaStateOwner.h"
#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchTypeBits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace
{
// The states are the plug-in's own, without its engine, editor or library.
class WriterOwner : public ZentrovaStateOwner
{
public:
    explicit WriterOwner(bool isEffect) : m_isEffect(isEffect) {}
    void setPseudoParameter(int, long, EngineValue, std::int64_t) override {}
    void setEditorParameter(long, float) override {}
    PatchFileSettings getPatchFileSettings() const override { return PatchFileSettings{formats(), m_isEffect, false}; }
    // The same bits feed the file settings and save's folder and format arguments, so every saved
    // file is an fxp of this deliverable's kind.
    std::uint32_t formats() const { return kFileTypeFxp | (m_isEffect ? kFileTypeEffect : kFileTypeInstrument); }

private:
    const bool m_isEffect;
};

// Only ASCII A-Z are lowered, independent of locale; sameValue uses this for word values.
std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A number with its trailing "i" (whole units of a synced value) taken off.
bool numberOf(const std::string& text, double& value, bool& synced)
{
    std::string digits = text;
    synced = false;
    // Every trailing "i" is stripped, so "4i" and "4ii" both give 4 and count as synced; a lone
    // "i" leaves nothing and is no number.
    while (!digits.empty() && digits.back() == 'i')
    {
        digits.pop_back();
        synced = true;
    }
    if (digits.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(digits.c_str(), &end);
    // The whole remainder must parse. "0.5" gives 0.5, but "0.5x" stops early, "1e999" sets
    // ERANGE, and "nan" or "inf" are not finite, so all three give false.
    return end == digits.c_str() + digits.size() && errno == 0 && std::isfinite(value);
}

// Whether the stored text says what was written: numbers within the rounding
// of their printed digits (and both synced or both not), words alike but
// for case.
bool sameValue(const std::string& given, const std::string& stored)
{
    double a = 0.0;
    double b = 0.0;
    bool aSynced = false;
    bool bSynced = false;
    // Both texts must parse for the numeric test; otherwise they are compared as words, so "On"
    // matches "on" but "1" never matches "on".
    if (numberOf(given, a, aSynced) && numberOf(stored, b, bSynced))
        return aSynced == bSynced && std::fabs(a - b) <= 0.01 * std::max(std::fabs(a), std::fabs(b)) + 1e-4;
    return lowered(given) == lowered(stored);
}

std::string where(const FactoryText::Patch& patch, int line)
{
    return patch.file + ":" + std::to_string(line) + ": ";
}

// Only the patch's own lines count; the base settings are not searched.
bool names(const FactoryText::Patch& patch, const std::string& key)
{
    return std::any_of(patch.settings.begin(), patch.settings.end(),
                       [&key](const FactoryText::Setting& setting) { return setting.key == key; });
}

// A routing whose source or destination the patch sets but whose amount it
// leaves at the base's 0 would be silent.
void checkRoutings(const FactoryText::Patch& patch, std::vector<std::string>& problems)
{
    // There is at most one problem per controller: break ends the scan at the first Source or Dest
    // line of that routing, and the problem points at that line.
    for (const std::string routing : {"Controller1", "Controller2"})
        for (const FactoryText::Setting& setting : patch.settings)
            if ((setting.key == routing + "Source" || setting.key == routing + "Dest") &&
                !names(patch, routing + "Amount"))
            {
                problems.push_back(where(patch, setting.line) + setting.key + " is set without " + routing +
                                   "Amount, which the factory base leaves at 0");
                break;
            }
}

// The patch over the factory base, as a document the state reads as it
// reads any patch.
ChunkBuffer patchDocument(const FactoryText::Patch& patch)
{
    ticpp::Document document;
    ticpp::Element root("zentrova");
    root.SetAttribute("version", kPatchVersion);
    ticpp::Element element("patch");
    element.SetAttribute("name", patch.name);
    const auto add = [&element](const std::string& key, const std::string& value)
    {
        ticpp::Element parameter("parameter");
        parameter.SetAttribute("name", key);
        parameter.SetAttribute("value", value);
        element.LinkEndChild(&parameter);
    };
    // Base keys come first and only where the patch does not set them, so each key appears once. A
    // patch setting Controller1Amount = 0.5 emits only its own Controller1Amount, while
    // Controller2Amount = 0 comes from the base.
    for (const auto& base : FactoryText::baseSettings())
        if (!names(patch, base.first))
            add(base.first, base.second);
    // The patch's settings follow in text order, unknown keys included; makeState reports those by
    // line rather than filtering them here.
    for (const FactoryText::Setting& setting : patch.settings)
        add(setting.key, setting.value);
    if (!patch.chords.empty())
    {
        ticpp::Element chords("chords");
        for (const FactoryText::Chord& chord : patch.chords)
        {
            ticpp::Element channel("chord");
            channel.SetAttribute("channel", chord.channel);
            for (const auto& key : chord.keys)
            {
                ticpp::Element note("key");
                note.SetAttribute("note", key.first);
                note.SetAttribute("velocity", key.second);
                // The text has no aftertouch, so every key is written with 0.
                note.SetAttribute("aftertouch", 0);
                channel.LinkEndChild(&note);
            }
            chords.LinkEndChild(&channel);
        }
        element.LinkEndChild(&chords);
    }
    root.LinkEndChild(&element);
    document.LinkEndChild(&root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    const std::string text = printer.Str();
    // The size counts the terminating NUL of the printed text as well as its characters.
    return ChunkBuffer(text.c_str(), text.size() + 1);
}

// The chord of each channel as the state keeps it, in play order.
std::map<int, std::vector<std::pair<int, int>>> storedChords(const ZentrovaState& state)
{
    // A channel gets an entry only when it has at least one note, so a text chord on an empty
    // channel is not found and is reported as another chord.
    std::map<int, std::vector<std::pair<int, int>>> chords;
    for (int channel = 0; channel < kMidiChannelCount; ++channel)
    {
        // A copy, since state is const and setOrder is called on the list.
        KeyboardDescriptor list = state.m_patchData.chords[channel];
        list.setOrder(KeyboardDescriptor::kPlayOrder);
        KeyboardDescriptor::Note note;
        bool more = list.getFirst(note);
        // The walk ends when getNext finds no further note or after kNoteCount notes, whichever
        // comes first.
        for (int step = 0; more && step < KeyboardDescriptor::kNoteCount; ++step)
        {
            chords[channel].emplace_back(note.note, note.velocity);
            more = list.getNext(note.note, note);
        }
    }
    return chords;
}

// The state of the patch, or the reasons it is not what the text says.
std::unique_ptr<ZentrovaState> makeState(const FactoryText::Patch& patch, WriterOwner& owner,
                                         std::vector<std::string>& problems)
{
    // Each patch gets its own state from the default patch, so nothing carries over between
    // patches.
    auto state = std::make_unique<ZentrovaState>(&owner);
    std::map<std::string, int> indexOfKey;
    for (int index = 0; index < kParameterCount; ++index)
        indexOfKey[state->getParameter(index)->getKey()] = index;
    // problems is shared by every patch in write, so only the count added past this mark decides
    // whether this patch's state is returned.
    const std::size_t before = problems.size();
    checkRoutings(patch, problems);
    for (const FactoryText::Setting& setting : patch.settings)
        if (indexOfKey.count(setting.key) == 0)
            problems.push_back(where(patch, setting.line) + "\"" + setting.key + "\" is no key of the patch format");
    state->m_patchInfo.name = patch.name;
    // If the state reads no patch, no value can be compared. This is the only early return;
    // routing and key problems already added stay.
    if (!state->readChunkXml(patchDocument(patch), true, false, true))
    {
        problems.push_back(where(patch, patch.line) + "the plug-in reads no patch from \"" + patch.name + "\"");
        return nullptr;
    }
    // The stored texts are taken by parameter index, the same numbers indexOfKey maps each key to.
    const std::vector<std::string> stored = state->storedValueTexts();
    for (const FactoryText::Setting& setting : patch.settings)
    {
        const auto found = indexOfKey.find(setting.key);
        if (found == indexOfKey.end())
            continue;
        const std::string& kept = stored[static_cast<std::size_t>(found->second)];
        // A value the parameter clamps or snaps, say 150 kept as 100, differs by more than 1%, so
        // it is reported with both texts.
        if (!sameValue(setting.value, kept))
            problems.push_back(where(patch, setting.line) + setting.key + " does not take \"" + setting.value +
                               "\": the patch keeps \"" + kept + "\"");
    }
    // The patch writes its chords only while chord memory is on.
    const bool chordMemory = state->m_patchData.values[Param::ChordMemory] > 0.5f;
    const auto chords = storedChords(*state);
    // Each text chord must equal the kept list of note and velocity pairs in number, order and
    // value, so its notes must be written in play order.
    for (const FactoryText::Chord& chord : patch.chords)
    {
        const auto kept = chords.find(chord.channel);
        if (!chordMemory)
            problems.push_back(where(patch, chord.line) + "a chord is kept only with ChordMemory = On");
        else if (kept == chords.end() || kept->second != chord.keys)
            problems.push_back(where(patch, chord.line) + "the patch keeps another chord: is a note given twice?");
    }
    // Any problem from this patch yields null; write throws before any null is used.
    return problems.size() == before ? std::move(state) : nullptr;
}

void save(ZentrovaState& state, const WriterOwner& owner, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    // A non-zero result from savePatch is a failed save.
    if (state.savePatch({BankFolder{folder, owner.formats()}}, name, owner.formats()) != 0)
        throw std::runtime_error("cannot write " + folder + "/" + name + ".fxp");
}
} // namespace

FactoryPatchWriter::FactoryPatchWriter(bool isEffect) : m_isEffect(isEffect) {}

void FactoryPatchWriter::write(const FactoryText::Flavour& flavour, const std::string& folder) const
{
    // One owner serves every state of the flavour, since it holds only the effect flag.
    WriterOwner owner(m_isEffect);
    std::vector<std::string> problems;
    // Keys are bank and patch names; readBank refuses two patches with one name in a bank, so each
    // key is unique.
    std::map<std::pair<std::string, std::string>, std::unique_ptr<ZentrovaState>> states;
    for (const FactoryText::Bank& bank : flavour.banks)
        for (const FactoryText::Patch& patch : bank.patches)
            states[{bank.name, patch.name}] = makeState(patch, owner, problems);
    // Every patch is checked before the folder is touched, so a faulty text leaves the previous
    // folder as it was and reports all its problems together. Past this point no state is null.
    if (!problems.empty())
        throw FactoryText::Error(problems);

    // The folder is emptied first, so files of patches no longer in the text do not remain.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream descriptions(folder + "/" + FactoryLibrary::kDescriptionsFile);
    descriptions << "# What each factory patch is, as the browser shows it: Patch Name<tab>description\n";
    for (const FactoryText::Bank& bank : flavour.banks)
        for (const FactoryText::Patch& patch : bank.patches)
        {
            save(*states[{bank.name, patch.name}], owner, folder + "/" + bank.name, patch.name);
            std::string description = patch.description;
            // A tab separates name from description in this file, so tabs inside a description
            // become spaces.
            std::replace(description.begin(), description.end(), '\t', ' ');
            descriptions << patch.name << '\t' << description << '\n';
        }
    if (!descriptions.flush())
        throw std::runtime_error("cannot write " + folder + "/" + FactoryLibrary::kDescriptionsFile);
    // With no programs, neither the default bank folder nor its list is written.
    if (flavour.programs.empty())
        return;
    std::ofstream list(folder + "/" + FactoryText::programListFile());
    list << "# The default bank \"" << FactoryLibrary::kProgramsBank << "\" in program order: Bank/Patch Name\n";
    for (const FactoryText::Program& program : flavour.programs)
    {
        // Each program's state is saved a second time into the default bank, named by its patch
        // alone. readFlavour refuses two programs with one patch name, so no file overwrites
        // another.
        save(*states[{program.bank, program.patch}], owner, folder + "/" + FactoryLibrary::kProgramsBank,
             program.patch);
        // The list keeps program order, naming where each program came from.
        list << program.bank << "/" << program.patch << "\n";
    }
    if (!list.flush())
        throw std::runtime_error("cannot write " + folder + "/" + FactoryText::programListFile());
}
