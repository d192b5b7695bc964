// A fresh instance of each plug-in, as a host loads it from its bundle, lists
// the factory's default bank as its programs, and program changes, the
// host's and MIDI's, select them.

#include "Source/patchtree/FactoryLibrary.h"
#include "Source/shared/BundleLocation.h"
#include "tests/support/Deliverables.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class FactoryPrograms : public ::testing::TestWithParam<Deliverable>
{
protected:
    void SetUp() override
    {
        const std::string bundle = BundleLocation::fromLibraryPath(GetParam().libraryPath);
        programs = FactoryLibrary::listOrder(bundle + "/Contents/Resources/Patches/" +
                                             (GetParam().isEffect ? "Effect" : "Instrument") + "/" +
                                             FactoryLibrary::kProgramsBank + FactoryLibrary::kListExtension);
        if (programs.empty())
            GTEST_SKIP() << GetParam().name << " ships no factory programs";
        HostSettings settings;
        settings.blockSize = 64;
        // Offline, each block waits for the program change it asked for.
        settings.processLevel = kVstProcessLevelOffline;
        plugin = std::make_unique<HostedPlugin>(GetParam().libraryPath, settings);
        plugin->resume();
    }

    std::string currentName() { return plugin->programName(); }

    void block(std::vector<VstMidiEvent> events = {})
    {
        std::vector<float> left(64), right(64), silence(64, 0.0f);
        float* inputs[] = {silence.data(), silence.data()};
        float* outputs[] = {left.data(), right.data()};
        plugin->processBlock(events, inputs, outputs, 64);
    }

    std::vector<float> parameters()
    {
        std::vector<float> values;
        for (int index = 0; index < plugin->effect()->numParams; ++index)
            values.push_back(plugin->getParameter(index));
        return values;
    }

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
        const std::string expected =
            program < static_cast<int>(programs.size()) ? programs[static_cast<std::size_t>(program)] : "empty";
        EXPECT_EQ(plugin->programName(program), expected.substr(0, 23)) << "program " << program;
    }
    EXPECT_EQ(currentName(), programs.front().substr(0, 23));
}

TEST_P(FactoryPrograms, EachProgramChangeSelectsADifferentSound)
{
    // Program 127 is the host's edit buffer: a host reaches the default
    // bank's last patch by MIDI alone.
    const int hostPrograms = std::min<int>(static_cast<int>(programs.size()), plugin->effect()->numPrograms - 1);
    std::set<std::vector<float>> sounds;
    for (int program = hostPrograms - 1; program >= 0; --program)
    {
        plugin->dispatch(effSetProgram, 0, program);
        EXPECT_EQ(currentName(), programs[static_cast<std::size_t>(program)].substr(0, 23));
        sounds.insert(parameters());
    }
    EXPECT_EQ(static_cast<int>(sounds.size()), hostPrograms) << "programs of the same sound";

    const int midiPrograms = std::min<int>(static_cast<int>(programs.size()), plugin->effect()->numPrograms);
    for (int program = 0; program < midiPrograms; ++program)
    {
        block({midiEvent(0, 0xC0, program)});
        block();
        EXPECT_EQ(currentName(), programs[static_cast<std::size_t>(program)].substr(0, 23)) << "MIDI " << program;
    }
}
