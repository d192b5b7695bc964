// A fresh instance of each plug-in, as a host loads it from its bundle, lists
// the factory's default bank as its programs, and program changes, the
// host's and MIDI's, select them: after a program chunk too, and with a
// factory file damaged or missing.

#include "Source/patchtree/FactoryLibrary.h"
#include "Source/shared/BundleLocation.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Fixture, run once for each deliverable, that opens the plug-in from its built bundle in a
// temporary home. It reads the default bank's list order first, as the names the programs are
// expected to have.
class FactoryPrograms : public ::testing::TestWithParam<Deliverable>
{
protected:
    void SetUp() override
    {
        const std::string bundle = BundleLocation::fromLibraryPath(GetParam().libraryPath);
        // The list path is the factory folder of the deliverable's kind, plus the Programs bank's
        // name and the list extension. The order this returns is the program numbering the tests
        // expect.
        programs = FactoryLibrary::listOrder(bundle + "/Contents/Resources/Patches/" +
                                             (GetParam().isEffect ? "Effect" : "Instrument") + "/" +
                                             FactoryLibrary::kProgramsBank + FactoryLibrary::kListExtension);
        // An empty order means the deliverable ships no factory programs, so each test here is
        // skipped.
        if (programs.empty())
            GTEST_SKIP() << GetParam().name << " ships no factory programs";
        plugin = open(GetParam().libraryPath);
    }

    // Static, so a test can open further instances: one to restore a chunk into, or one from a
    // damaged copy of the bundle. Its blocks of 64 match what block() renders.
    static std::unique_ptr<HostedPlugin> open(const std::string& library)
    {
        HostSettings settings;
        settings.blockSize = 64;
        // Offline, each block waits for the program change it asked for.
        settings.processLevel = kVstProcessLevelOffline;
        auto opened = std::make_unique<HostedPlugin>(library, settings);
        opened->resume();
        return opened;
    }

    // The name of each slot from 0 to numPrograms - 1, read by index as a host lists them, without
    // selecting any.
    static std::vector<std::string> listed(HostedPlugin& instance)
    {
        std::vector<std::string> names;
        for (int program = 0; program < instance.effect()->numPrograms; ++program)
            names.push_back(instance.programName(program));
        return names;
    }

    // Each program, selected as the host lists it at that moment, gives
    // what was listed: the name and the number, an empty slot's too. From
    // 127 down, so that a patch held in the edit buffer is selected before
    // any other program takes its place.
    static void expectEachSelectable(HostedPlugin& instance)
    {
        for (int program = instance.effect()->numPrograms - 1; program >= 0; --program)
        {
            const std::string name = instance.programName(program);
            instance.dispatch(effSetProgram, 0, program);
            // Three checks for each slot. The current name is the listed one, and effGetProgram
            // answers the number. Listing the slot again gives the same name, so selecting it did
            // not rename it.
            EXPECT_EQ(instance.programName(), name) << "program " << program;
            EXPECT_EQ(instance.dispatch(effGetProgram), program) << name;
            EXPECT_EQ(instance.programName(program), name);
        }
    }

    std::string currentName() { return plugin->programName(); }

    // One 64-frame block with silent inputs. The output is thrown away; only the events and the
    // state they leave matter.
    void block(std::vector<VstMidiEvent> events = {})
    {
        std::vector<float> left(64), right(64), silence(64, 0.0f);
        float* inputs[] = {silence.data(), silence.data()};
        float* outputs[] = {left.data(), right.data()};
        plugin->processBlock(events, inputs, outputs, 64);
    }

    std::vector<float> parameters() { return parameters(*plugin); }

    // Every parameter's value, used as the sound's fingerprint: equal vectors mean the same patch.
    static std::vector<float> parameters(HostedPlugin& instance)
    {
        std::vector<float> values;
        for (int index = 0; index < instance.effect()->numParams; ++index)
            values.push_back(instance.getParameter(index));
        return values;
    }

    // A second, empty block follows the one carrying the change, before the test reads the name or
    // the parameters.
    void midiProgramChange(int program)
    {
        block({midiEvent(0, 0xC0, program)});
        block();
    }

    // Members are built in order and destroyed in reverse. The temporary home exists before SetUp
    // opens the plugin, and the plugin is destroyed before the home.
    TemporaryHome home;
    std::vector<std::string> programs;
    std::unique_ptr<HostedPlugin> plugin;
};
} // namespace

INSTANTIATE_FOR_BOTH_DELIVERABLES(FactoryPrograms);

TEST_P(FactoryPrograms, AFreshInstanceListsTheDefaultBankByName)
{
    for (int program = 0; program < plugin->effect()->numPrograms; ++program)
    {
        // Slots past the list are named "empty", and every name is cut to 23 characters: a
        // 30-character name is listed as its first 23.
        const std::string expected =
            program < static_cast<int>(programs.size()) ? programs[static_cast<std::size_t>(program)] : "empty";
        EXPECT_EQ(plugin->programName(program), expected.substr(0, 23)) << "program " << program;
    }
    // A fresh instance has program 0 selected.
    EXPECT_EQ(currentName(), programs.front().substr(0, 23));
}

TEST_P(FactoryPrograms, EachProgramChangeSelectsADifferentSound)
{
    // Program 127 is the host's edit buffer: a host reaches the default
    // bank's last patch by MIDI alone.
    const int hostPrograms = std::min<int>(static_cast<int>(programs.size()), plugin->effect()->numPrograms - 1);
    // A set of parameter vectors: two programs with the same sound would merge into one entry, so
    // the count would fall below hostPrograms.
    std::set<std::vector<float>> sounds;
    for (int program = hostPrograms - 1; program >= 0; --program)
    {
        plugin->dispatch(effSetProgram, 0, program);
        EXPECT_EQ(currentName(), programs[static_cast<std::size_t>(program)].substr(0, 23));
        sounds.insert(parameters());
    }
    EXPECT_EQ(static_cast<int>(sounds.size()), hostPrograms) << "programs of the same sound";

    // MIDI reaches every slot, 127 included, so this bound uses numPrograms: 128 when the list is
    // at least that long.
    const int midiPrograms = std::min<int>(static_cast<int>(programs.size()), plugin->effect()->numPrograms);
    for (int program = 0; program < midiPrograms; ++program)
    {
        block({midiEvent(0, 0xC0, program)});
        block();
        EXPECT_EQ(currentName(), programs[static_cast<std::size_t>(program)].substr(0, 23)) << "MIDI " << program;
    }
}

TEST_P(FactoryPrograms, AMidiProgramChangeSelectsWhatTheHostsSelectionDoes)
{
    // For each slot, the parameters the host's selection gives are the reference. MIDI then goes
    // to another program first (1 for slot 0, otherwise 0), so the second change is a real change
    // and not a repeat of the current program.
    for (int program = 0; program < plugin->effect()->numPrograms; ++program)
    {
        const std::string name = plugin->programName(program);
        plugin->dispatch(effSetProgram, 0, program);
        const std::vector<float> selected = parameters();
        // From another program, as the host came.
        midiProgramChange(program == 0 ? 1 : 0);
        midiProgramChange(program);
        EXPECT_EQ(currentName(), name) << "program " << program;
        EXPECT_EQ(plugin->dispatch(effGetProgram), program) << name;
        EXPECT_EQ(parameters(), selected) << name;
    }
}

TEST_P(FactoryPrograms, TheHostsSelectionOfTheCurrentProgramKeepsItsEditsAMidiChangeReloadsIt)
{
    plugin->dispatch(effSetProgram, 0, 5);
    const std::vector<float> factory = parameters();
    // Program 5's parameter 2 is moved across the middle (0.8 if below 0.5, otherwise 0.2), so the
    // edit surely shows in the vector.
    plugin->setParameter(2, factory[2] < 0.5f ? 0.8f : 0.2f);
    const std::vector<float> edited = parameters();
    // As a host sends it after restoring its project's chunk.
    plugin->dispatch(effSetProgram, 0, 5);
    // The host selecting the current program again keeps the edit. A MIDI change to the same
    // number reloads the factory values.
    EXPECT_EQ(parameters(), edited);
    midiProgramChange(5);
    EXPECT_EQ(parameters(), factory);
}

TEST_P(FactoryPrograms, AnUneditedProgramChunkIsTheProgramItHolds)
{
    // The names a fresh instance lists, compared with the restored instance's listing later.
    const std::vector<std::string> fresh = listed(*plugin);
    std::unique_ptr<HostedPlugin> restored = open(GetParam().libraryPath);
    for (int program = 0; program < std::min<int>(static_cast<int>(programs.size()), plugin->effect()->numPrograms);
         ++program)
    {
        plugin->dispatch(effSetProgram, 0, program);
        // getChunk(true) takes a program chunk from plugin, and setChunk loads it into restored as
        // one. An answer of 1 means it was taken, and restored must then report the same program
        // number.
        ASSERT_EQ(restored->setChunk(plugin->getChunk(true), true), 1);
        EXPECT_EQ(restored->dispatch(effGetProgram), program) << programs[static_cast<std::size_t>(program)];
    }

    // A host restoring one program as it starts: the bank stays listed, and
    // the edit buffer plays what it lists, the bank's 128th patch.
    restored = open(GetParam().libraryPath);
    plugin->dispatch(effSetProgram, 0, 5);
    ASSERT_EQ(restored->setChunk(plugin->getChunk(true), true), 1);
    // Restored shows program 5's name, yet it lists exactly what a fresh instance lists.
    EXPECT_EQ(restored->programName(), programs[5].substr(0, 23));
    EXPECT_EQ(listed(*restored), fresh);
    // The host selecting 5 again keeps the restored state equal to the source instance's.
    restored->dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(parameters(*restored), parameters()) << "selected again, it stays";
    // Both instances select slot 127. Restored shows the last name of the fresh listing and plays
    // the same parameters as plugin.
    restored->dispatch(effSetProgram, 0, 127);
    plugin->dispatch(effSetProgram, 0, 127);
    EXPECT_EQ(restored->programName(), fresh.back());
    EXPECT_EQ(parameters(*restored), parameters());
}

TEST_P(FactoryPrograms, EveryProgramAHostListsIsWhatSelectingItGives)
{
    const std::vector<std::string> fresh = listed(*plugin);
    expectEachSelectable(*plugin);

    // A host restoring one program's state, edited: the bank stays listed,
    // and the restored patch waits in the edit buffer under its name.
    plugin->dispatch(effSetProgram, 0, 5);
    plugin->setParameter(2, plugin->getParameter(2) < 0.5f ? 0.8f : 0.2f);
    const std::vector<unsigned char> chunk = plugin->getChunk(true);
    std::unique_ptr<HostedPlugin> restored = open(GetParam().libraryPath);
    ASSERT_EQ(restored->setChunk(chunk, true), 1);
    std::vector<std::string> expected = fresh;
    // Expected listing: the fresh one, except the last slot, which now shows program 5's name cut
    // to 23 characters.
    expected.back() = programs[5].substr(0, 23);
    EXPECT_EQ(listed(*restored), expected);
    // The edited value's display text must be the same in the restored instance as in the source.
    EXPECT_EQ(restored->parameterDisplay(2), plugin->parameterDisplay(2));
    expectEachSelectable(*restored);
}

TEST_P(FactoryPrograms, ADamagedOrMissingFactoryFileChangesOnlyItsOwnSlot)
{
    const std::vector<std::string> fresh = listed(*plugin);
    // The instance opened in SetUp is released, and the test reopens from a copied bundle.
    plugin.reset();
    const std::string bundle = BundleLocation::fromLibraryPath(GetParam().libraryPath);
    const std::string copy = home.path() + "/" + std::filesystem::path(bundle).filename().string();
    std::filesystem::copy(bundle, copy, std::filesystem::copy_options::recursive);
    const std::string folder = copy + "/Contents/Resources/Patches/" + (GetParam().isEffect ? "Effect" : "Instrument") +
                               "/" + FactoryLibrary::kProgramsBank + "/";
    // Program 1's file is removed, and 16 bytes from the midpoint of program 2's file are XORed so
    // that each one changes.
    std::filesystem::remove(folder + programs[1] + ".fxp");
    const std::string damaged = folder + programs[2] + ".fxp";
    std::string bytes = readTextFile(damaged);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    writeTextFile(damaged, bytes);

    plugin = open(copy + std::string(GetParam().libraryPath).substr(bundle.size()));
    std::vector<std::string> expected = fresh;
    // Only slots 1 and 2 change, prefixed and then cut to 23 characters. A 20-character name plus
    // the 9-character "Missing: " is 29 characters, so its last 6 are dropped.
    expected[1] = ("Missing: " + programs[1]).substr(0, 23);
    expected[2] = ("Damaged: " + programs[2]).substr(0, 23);
    EXPECT_EQ(listed(*plugin), expected);
    expectEachSelectable(*plugin);

    // MIDI 3 still selects program 3: the broken slots do not shift any number.
    midiProgramChange(3);
    EXPECT_EQ(currentName(), programs[3].substr(0, 23)) << "MIDI's numbers stay the host's";
    // For each broken slot, MIDI must give the name, number and parameters the host's selection
    // gave. Going through program 3 first makes the MIDI change a real one.
    for (int program : {1, 2})
    {
        plugin->dispatch(effSetProgram, 0, program);
        const std::vector<float> selected = parameters();
        midiProgramChange(3);
        midiProgramChange(program);
        EXPECT_EQ(currentName(), expected[static_cast<std::size_t>(program)]) << "as the host selects it";
        EXPECT_EQ(plugin->dispatch(effGetProgram), program);
        EXPECT_EQ(parameters(), selected);
    }
}

TEST_P(FactoryPrograms, ADamagedDefaultBankKeepsEveryProgramsNumberAndSaysWhy)
{
    plugin.reset();
    const std::string bundle = BundleLocation::fromLibraryPath(GetParam().libraryPath);
    const std::string kind = GetParam().isEffect ? "/Effect/" : "/Instrument/";
    struct Damage
    {
        std::string what;
        std::string prefix;
        // No program's name is known: each goes by its number.
        bool byNumber;
    };
    // In the folder case the list is still read, so each slot keeps its name under "Missing: ". In
    // the other two cases no name is known.
    const Damage damages[] = {
        {"folder", "Missing: ", false}, {"unreadable list", "Missing: ", true}, {"binary list", "Damaged: ", true}};
    for (const Damage& damage : damages)
    {
        // Each damage gets its own folder, named 0, 1 or 2 from the element's index, so the copies
        // stay apart.
        const std::string copy = home.path() + "/" + std::to_string(&damage - damages) + "/" +
                                 std::filesystem::path(bundle).filename().string();
        std::filesystem::create_directories(copy);
        std::filesystem::copy(bundle, copy, std::filesystem::copy_options::recursive);
        const std::string folder = copy + "/Contents/Resources/Patches" + kind + FactoryLibrary::kProgramsBank;
        const std::string list = folder + FactoryLibrary::kListExtension;
        std::string told;
        if (damage.what == "folder")
        {
            std::filesystem::remove_all(folder);
            told = folder + " cannot be read (No such file or directory)";
        }
        else if (damage.what == "unreadable list")
        {
            // Not even the superuser reads a folder as a file.
            std::filesystem::remove(list);
            std::filesystem::create_directory(list);
            told = list + " cannot be read (it is a folder)";
        }
        else
        {
            // Built with an explicit length of 10, so the zero bytes inside are kept. Without the
            // count, the string would stop at the first zero byte.
            writeTextFile(list, std::string("\x7F"
                                            "ELF\x02\x01\x01\0\0\0",
                                            10) +
                                    "Pads/Velvet Horizon\n");
            told = list + " is damaged (it holds no text)";
        }

        ::testing::internal::CaptureStderr();
        plugin = open(copy + std::string(GetParam().libraryPath).substr(bundle.size()));
        // Stderr is captured only across the open, where the reason is reported.
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(told), std::string::npos) << damage.what << ":\n" << errors;
        std::vector<std::string> expected;
        for (int program = 0; program < plugin->effect()->numPrograms; ++program)
        {
            const auto index = static_cast<std::size_t>(program);
            // By number the entry is, for example, "Missing: program 3". By name it is the
            // prefixed name cut to 23 characters, and slots past the list are "empty".
            expected.push_back(damage.byNumber           ? damage.prefix + "program " + std::to_string(program)
                               : index < programs.size() ? (damage.prefix + programs[index]).substr(0, 23)
                                                         : std::string("empty"));
        }
        EXPECT_EQ(listed(*plugin), expected) << damage.what;
        char text[kVstMaxProgNameLen + 1] = {};
        // Index 128, past the last slot, answers 0.
        EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 128, 0, text), 0) << damage.what;

        midiProgramChange(3);
        EXPECT_EQ(currentName(), expected[3]) << damage.what << ": MIDI's numbers stay the host's";
        // Every program not read plays the one default patch.
        const std::vector<float> played = parameters();
        plugin->dispatch(effSetProgram, 0, 4);
        EXPECT_EQ(currentName(), expected[4]) << damage.what;
        EXPECT_EQ(parameters(), played) << damage.what;
        // Released before the next damage's copy is opened.
        plugin.reset();
    }
}
