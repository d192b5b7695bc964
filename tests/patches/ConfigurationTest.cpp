/*
 * Tests the single Configuration that every AcquiredConfiguration and PluginInstance shares while
 * any of them holds it. The user file is written only when the last holder lets go, and the next
 * acquisition reads that file back. Most checks look at the MIDI controller map: each parameter's
 * controller is kept together with the inverse array from controller to parameter, which mapOf
 * copies out. Setters are checked against their ranges and for telling clients, through the flag
 * argument, about the changes they accept.
 */
#include "patches/Configuration.h"

#include "Source/Voices/KeyboardHandler.h"
#include "Source/Voices/Voice.h"
#include "Source/patchtree/PatchTree.h"
#include "tests/patches/ConfigurationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace fs = std::filesystem;

namespace
{
// The ConfigurationFiles member lives for the whole test and gives the paths the checks look at:
// userConfigFile tells whether a write has happened, and userFolder holds the patch tree cache.
class SharedConfiguration : public ::testing::Test
{
protected:
    ConfigurationFiles files;
};

// Copies the controller-to-parameter array into a fixed array of kNumMidiControllers entries, so
// two snapshots compare with == and a negative entry marks a free controller.
std::array<std::int32_t, Configuration::kNumMidiControllers> mapOf(const Configuration* configuration)
{
    std::array<std::int32_t, Configuration::kNumMidiControllers> map;
    configuration->getMidiControllerMap(map.data());
    return map;
}
} // namespace

// Ids count up from 0 for as long as the configuration lives. a gets 0 and b gets 1; c gets 2 even
// after a has released, because b still holds the configuration. Once b and c release too, the
// next acquisition starts again at 0.
TEST_F(SharedConfiguration, InstancesShareOneConfigurationUntilTheLastRelease)
{
    AcquiredConfiguration a;
    AcquiredConfiguration b;
    a->setKnobMode(2);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.id(), 0u);
    EXPECT_EQ(b.id(), 1u);
    // b still holds the configuration, so a's change from setKnobMode is not written yet.
    a.release();
    EXPECT_FALSE(fs::exists(files.userConfigFile())) << "only the last release writes";

    AcquiredConfiguration c;
    EXPECT_EQ(c.get(), b.get());
    EXPECT_EQ(c.id(), 2u) << "ids are not reused while the configuration lives";
    b.release();
    c.release();
    // The count has just reached zero, so this release writes the file.
    EXPECT_TRUE(fs::exists(files.userConfigFile()));

    AcquiredConfiguration fresh;
    EXPECT_EQ(fresh.id(), 0u) << "a new configuration after the last release";
}

// The inner block ends first's life, which writes the file, so second is a new configuration that
// gets these values only by reading it back.
TEST_F(SharedConfiguration, AFreshConfigurationReadsWhatTheLastOneWrote)
{
    {
        AcquiredConfiguration first;
        first->setKnobMode(2);
        first->setHold2Scale(3.25f);
        first->setMidiController(3, 7, 0);
        first->setMidiBankPath(2, 9, "Inst/Pads/Glass");
    }
    AcquiredConfiguration second;
    EXPECT_EQ(second->getKnobMode(), 2);
    EXPECT_EQ(second->getHold2Scale(), 3.25f);
    EXPECT_EQ(second->getMidiController(3), 7);
    EXPECT_EQ(second->getMidiBankPath(2, 9), "Inst/Pads/Glass");
}

TEST_F(SharedConfiguration, StartsWithItsDefaults)
{
    AcquiredConfiguration configuration;
    EXPECT_EQ(configuration->getKnobMode(), -1);
    EXPECT_EQ(configuration->getEditMode(), 1);
    EXPECT_EQ(configuration->getEffectsPanel(), 0);
    EXPECT_EQ(configuration->getLayoutName(), "");
    EXPECT_EQ(configuration->getDamperScale(), 0.5f);
    EXPECT_EQ(configuration->getHold2Scale(), 2.0f);
    EXPECT_TRUE(configuration->getLinearKnobCursorMove());
    EXPECT_EQ(configuration->getTooltipDelay(), 0);
    EXPECT_EQ(configuration->getNumMidiBanks(), 16);
    EXPECT_EQ(configuration->getMidiBankPath(15, 127), "");
    EXPECT_EQ(configuration->getConvertMode(), 0);
    EXPECT_FALSE(configuration->getDeleteOriginal());
    // The patch tree is built by the time the configuration is acquired, not on first use.
    ASSERT_NE(configuration->getPatchTree(), nullptr);
    // The default folders are made and scanned at once: two empty trees.
    EXPECT_NE(configuration->getPatchTree()->findNode("Inst/"), nullptr);
    EXPECT_NE(configuration->getPatchTree()->findNode("FX/"), nullptr);
    // The cache file sits directly in the user folder.
    EXPECT_EQ(configuration->getPatchTreeCachePath(), files.userFolder() + "/patchtree.bin");
}

// The 27 listed controllers are free and every other controller drives a parameter. For example,
// controller 2 drives parameter 69, 71 drives 1, 60 drives 106 and 119 drives 7.
TEST_F(SharedConfiguration, DefaultControllerMapLeavesExactlyTheListedControllersFree)
{
    AcquiredConfiguration configuration;
    const auto map = mapOf(configuration.get());
    std::set<int> free;
    for (int controller = 0; controller < Configuration::kNumMidiControllers; ++controller)
        if (map[controller] < 0)
            free.insert(controller);
    const std::set<int> expected = {0,  1,  6,  7,   10,  11,  20,  32,  52,  64,  65,  66,  67, 68,
                                    69, 100, 101, 102, 103, 120, 121, 122, 123, 124, 125, 126, 127};
    EXPECT_EQ(free, expected);
    EXPECT_EQ(map[2], 69);
    EXPECT_EQ(map[5], 0);
    EXPECT_EQ(map[71], 1);
    EXPECT_EQ(map[60], 106);
    EXPECT_EQ(map[119], 7);
}

// With 128 controllers and 27 free, 101 parameters have a controller, and map[controller] must
// name each of them back. Indices outside the parameter range, such as -1, 107 and 1000, read as
// -1.
TEST_F(SharedConfiguration, ControllerMapIsTheExactInverseOfTheParametersControllers)
{
    AcquiredConfiguration configuration;
    const auto map = mapOf(configuration.get());
    int assigned = 0;
    for (int parameter = 0; parameter < Configuration::kNumControllableParameters; ++parameter)
    {
        const int controller = configuration->getMidiController(parameter);
        if (controller < 0)
            continue;
        ++assigned;
        EXPECT_EQ(map[controller], parameter) << parameter;
    }
    EXPECT_EQ(assigned, 128 - 27);
    for (int parameter : {-1, 107, 1000})
        EXPECT_EQ(configuration->getMidiController(parameter), -1);
}

// Parameter 8 takes controller 7 first. Then assignMidiController(3, 7, 0) moves 7 to parameter 3
// and returns 8, the parameter that lost it. This leaves 8 with no controller and frees 3's old
// controller in the map.
TEST_F(SharedConfiguration, TakingAHeldControllerFreesItsHolderAndTheOldController)
{
    AcquiredConfiguration configuration;
    configuration->setMidiController(8, 7, 0);
    const int oldController = configuration->getMidiController(3);
    ASSERT_GE(oldController, 0);
    EXPECT_EQ(configuration->assignMidiController(3, 7, 0), 8);
    EXPECT_EQ(configuration->getMidiController(3), 7);
    EXPECT_EQ(configuration->getMidiController(8), -1);
    const auto map = mapOf(configuration.get());
    EXPECT_EQ(map[7], 3);
    EXPECT_EQ(map[oldController], -1);
}

// Parameter 1 already holds controller 71 by default, so no parameter is displaced: the call
// returns -1 and the map stays the same.
TEST_F(SharedConfiguration, GivingAParameterItsOwnControllerChangesNothing)
{
    AcquiredConfiguration configuration;
    const auto before = mapOf(configuration.get());
    EXPECT_EQ(configuration->setMidiController(1, 71, 0), -1);
    EXPECT_EQ(mapOf(configuration.get()), before);
    EXPECT_EQ(configuration->getMidiController(1), 71);
}

// Controller -1 clears the parameter; map[71] goes back to free.
TEST_F(SharedConfiguration, ControllerMinusOneClearsTheParameterAndFreesItsController)
{
    AcquiredConfiguration configuration;
    EXPECT_EQ(configuration->setMidiController(1, -1, 0), -1);
    EXPECT_EQ(configuration->getMidiController(1), -1);
    EXPECT_EQ(mapOf(configuration.get())[71], -1);
}

// assignMidiController with kMidiControllerMapChanged returns kControllerRefused for controller 1
// and leaves the map as it was. setMidiController with a zero flag accepts the same controller.
TEST_F(SharedConfiguration, MidiLearnRefusesTheModulationWheel)
{
    AcquiredConfiguration configuration;
    const auto before = mapOf(configuration.get());
    EXPECT_EQ(configuration->assignMidiController(3, 1, kMidiControllerMapChanged),
              Configuration::kControllerRefused);
    EXPECT_EQ(mapOf(configuration.get()), before);
    EXPECT_EQ(configuration->setMidiController(3, 1, 0), -1) << "only learning refuses it";
    EXPECT_EQ(configuration->getMidiController(3), 1);
}

// Controller 128, parameter 107, parameter -1 and controller -2 are each rejected with -1. The
// keyboard handler keeps its stale 0, which shows that kDamperScaleChanged reached no client. The
// accepted call then pushes the default 0.5 to it as 128.
TEST_F(SharedConfiguration, OutOfRangeAssignmentsChangeNothingAndTellNoClient)
{
    PluginInstance plugin;
    ASSERT_NE(plugin.get(), nullptr);
    Configuration* configuration = plugin->getConfiguration();
    const auto before = mapOf(configuration);
    // A stale value in the client shows whether it was told.
    plugin->getKeyboardHandler().setDamperScale(0.0f);
    EXPECT_EQ(configuration->setMidiController(3, 128, kDamperScaleChanged), -1);
    EXPECT_EQ(configuration->setMidiController(107, 7, kDamperScaleChanged), -1);
    EXPECT_EQ(configuration->assignMidiController(-1, 7, kDamperScaleChanged), -1);
    EXPECT_EQ(configuration->assignMidiController(3, -2, kDamperScaleChanged), -1);
    EXPECT_EQ(plugin->getKeyboardHandler().getDamperScale(), 0);
    EXPECT_EQ(mapOf(configuration), before);

    EXPECT_EQ(configuration->setMidiController(3, 7, kDamperScaleChanged), -1);
    EXPECT_EQ(plugin->getKeyboardHandler().getDamperScale(), 128) << "an accepted change tells the clients";
}

// Both instances read the one shared map. After the learn call, controller 7 at 127 sets the
// second instance's parameter 10 to 1.0, and at 0 it sets the first instance's to 0.0.
TEST_F(SharedConfiguration, LearningWithNotifyReloadsTheMapOfEveryInstance)
{
    PluginInstance first;
    PluginInstance second;
    ASSERT_EQ(first->getConfiguration(), second->getConfiguration());
    // Called as the editor's learn binding calls it, with the lock's own
    // change handlers reading the map back.
    EXPECT_EQ(first->getConfiguration()->assignMidiController(10, 7, kMidiControllerMapChanged), -1);
    second.controlChange(7, 127);
    EXPECT_EQ(second->getParameter(10), 1.0f);
    first.controlChange(7, 0);
    EXPECT_EQ(first->getParameter(10), 0.0f);
}

// Destroying the first instance writes nothing. Destroying the second, the last holder, writes
// knob mode 1 under the name checked below.
TEST_F(SharedConfiguration, TwoInstancesShareTheConfigurationAndTheLastToCloseWritesIt)
{
    auto first = std::make_unique<PluginInstance>();
    auto second = std::make_unique<PluginInstance>();
    ASSERT_EQ((*first)->getConfiguration(), (*second)->getConfiguration());
    (*first)->getConfiguration()->setKnobMode(1);
    first.reset();
    EXPECT_FALSE(fs::exists(files.userConfigFile()));
    second.reset();
    ASSERT_TRUE(fs::exists(files.userConfigFile()));
    EXPECT_NE(readTextFile(files.userConfigFile()).find("{Knob Mode}{Relative Circular}\n"), std::string::npos);
}

// Damper scale must lie in 0..1, so 1.5, -0.1 and NaN are dropped. Hold2 scale drops negative
// values, infinity and NaN. Knob mode drops -2 and 3. Each rejected value leaves the default in
// place.
TEST_F(SharedConfiguration, SettersIgnoreOutOfRangeValuesAndTellEveryClientOfTheRest)
{
    PluginInstance plugin;
    Configuration* configuration = plugin->getConfiguration();
    for (float bad : {1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
        configuration->setDamperScale(bad);
    EXPECT_EQ(configuration->getDamperScale(), 0.5f);
    for (float bad : {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        configuration->setHold2Scale(bad);
    EXPECT_EQ(configuration->getHold2Scale(), 2.0f);
    for (int bad : {-2, 3})
        configuration->setKnobMode(bad);
    EXPECT_EQ(configuration->getKnobMode(), -1);

    // The keyboard handler gets the scale times 256: 0.25 becomes 64, as the default 0.5 became
    // 128.
    configuration->setDamperScale(0.25f);
    EXPECT_EQ(plugin->getKeyboardHandler().getDamperScale(), 64);
    configuration->setHold2Scale(4.0f);
    EXPECT_EQ(plugin->getVoiceEngine()->getHold2Scale(), 4.0f);
    configuration->setKnobMode(0);
    EXPECT_EQ(configuration->getKnobMode(), 0);
}

// getMidiBankPath returns "" for a bank outside the 16 that exist or a program outside 0..127.
// setMidiBankPath refuses a bank outside 0..127 or a program outside 0..127, and a refused set
// adds no banks.
TEST_F(SharedConfiguration, MidiBankIndicesAreCheckedWhereverTheyAreUsed)
{
    AcquiredConfiguration configuration;
    EXPECT_TRUE(configuration->setMidiBankPath(0, 127, "Inst/A/B"));
    EXPECT_EQ(configuration->getMidiBankPath(0, 127), "Inst/A/B");
    for (auto [bank, program] : {std::pair{-1, 0}, {16, 0}, {0, -1}, {0, 128}, {1000000, 5}})
        EXPECT_EQ(configuration->getMidiBankPath(bank, program), "") << bank << " " << program;
    for (auto [bank, program] : {std::pair{-1, 0}, {128, 0}, {0, -1}, {0, 128}})
        EXPECT_FALSE(configuration->setMidiBankPath(bank, program, "x")) << bank << " " << program;
    EXPECT_EQ(configuration->getNumMidiBanks(), 16);
}

// Setting bank 20 grows the list to 21 banks, and bank 19 stays empty in between. Setting bank 127
// grows it to 128.
TEST_F(SharedConfiguration, SettingAPathInALaterBankAddsTheBanksUpToIt)
{
    AcquiredConfiguration configuration;
    EXPECT_TRUE(configuration->setMidiBankPath(20, 3, "FX/Echoes/Long"));
    EXPECT_EQ(configuration->getNumMidiBanks(), 21);
    EXPECT_EQ(configuration->getMidiBankPath(20, 3), "FX/Echoes/Long");
    EXPECT_EQ(configuration->getMidiBankPath(19, 3), "");
    EXPECT_TRUE(configuration->setMidiBankPath(127, 0, "x"));
    EXPECT_EQ(configuration->getNumMidiBanks(), 128);
}

// The written file is removed, so the next configuration has only its defaults to start from. Its
// map must equal the first snapshot, not the changed one.
TEST_F(SharedConfiguration, EachNewConfigurationStartsFromTheDefaultControllerMap)
{
    std::array<std::int32_t, Configuration::kNumMidiControllers> defaults;
    {
        AcquiredConfiguration configuration;
        defaults = mapOf(configuration.get());
        configuration->setMidiController(3, 7, 0);
        configuration->setMidiController(1, -1, 0);
    }
    fs::remove(files.userConfigFile());
    AcquiredConfiguration next;
    EXPECT_EQ(mapOf(next.get()), defaults);
}

// Records in the file take the form {Key}{Value} followed by a newline, so a value holding '}' or
// a newline is refused and the previous name stays.
TEST_F(SharedConfiguration, LayoutNameRefusesTextTheFileCannotHold)
{
    AcquiredConfiguration configuration;
    EXPECT_TRUE(configuration->setLayoutName("Large"));
    EXPECT_FALSE(configuration->setLayoutName("Lar}ge"));
    EXPECT_FALSE(configuration->setLayoutName("Lar\nge"));
    EXPECT_EQ(configuration->getLayoutName(), "Large");
}
