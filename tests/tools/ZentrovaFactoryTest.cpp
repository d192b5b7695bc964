// The factory library's build step as the build runs it: faults of the text
// end it with their file, line and reason, and nothing is written; the
// patches it writes start from the factory base.

#include "Source/ticpp/ticpp.h"
#include "patches/ChunkBuffer.h"
#include "patches/PatchFileHandler.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{
// Creates any missing parent folders first, so a bank can be written into a fresh source tree.
void write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Runs the factory tool on a source folder, with instrument patches written to out/Instrument and
// effect patches to out/Effect.
ToolRun factory(const std::string& source, const std::string& out)
{
    return runTool(shellQuoted(ZENTROVA_FACTORY_PATH) + " " + shellQuoted(source) + " --write " +
                   shellQuoted(out + "/Instrument") + " " + shellQuoted(out + "/Effect"));
}

// The stored value texts of a written patch file, by key.
std::map<std::string, std::string> storedValues(const std::string& file)
{
    // Loads the patch file, inflates its chunk into XML text, then reads each parameter element
    // under zentrova/patch. The loop ends when a lookup returns null.
    ChunkBuffer chunk;
    PatchFileHandler().loadPatch(file, chunk);
    ticpp::Document document;
    document.Parse(inflateToString(chunk));
    std::map<std::string, std::string> values;
    ticpp::Element* patch = document.FirstChildElement("zentrova")->FirstChildElement("patch");
    for (ticpp::Element* parameter = patch->FirstChildElement("parameter", false); parameter;
         parameter = parameter->NextSiblingElement("parameter", false))
        values[parameter->GetAttribute("name")] = parameter->GetAttribute("value");
    return values;
}
} // namespace

TEST(ZentrovaFactory, FaultsOfTheTextFailTheBuildWithFileAndLine)
{
    TemporaryHome home;
    const std::string source = home.path() + "/factory";
    const std::string bank = source + "/Instrument/Leads.txt";
    // The fifth line of the bank repeats the name from its second line, and the seventh holds a
    // slash. The list names Leads/Nowhere on its second line. All three faults must be reported in
    // one run, each with its file and line.
    write(bank, "# Leads\n[Bright]\ndescription = A lead.\n\n[Bright]\ndescription = Again.\n"
                "[Half/Way]\ndescription = A slash.\n");
    write(source + "/Instrument/Programs.list", "Leads/Bright\nLeads/Nowhere\n");
    ToolRun run = factory(source, home.path() + "/out");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.says(bank + ":5: a second patch named \"Bright\" in this bank")) << run.output;
    EXPECT_TRUE(run.says(bank + ":7: \"Half/Way\" cannot be a file's name")) << run.output;
    EXPECT_TRUE(run.says(source + "/Instrument/Programs.list:2: \"Leads/Nowhere\" names no patch")) << run.output;

    // This text holds only value faults: an unknown key, a filter type and an octave the format
    // refuses, and a destination set without its amount. The program list is removed so its
    // earlier fault is not reported again.
    write(bank, "[Bright]\ndescription = A lead.\nFilterKind = Low Pass\nFilterType = Low Ninth Pole\n"
                "Osc2Octave = 9\nController2Dest = Pitch Amnt\n");
    std::filesystem::remove(source + "/Instrument/Programs.list");
    run = factory(source, home.path() + "/out");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.says(bank + ":3: \"FilterKind\" is no key of the patch format")) << run.output;
    EXPECT_TRUE(run.says(bank + ":4: FilterType does not take \"Low Ninth Pole\"")) << run.output;
    EXPECT_TRUE(run.says(bank + ":5: Osc2Octave does not take \"9\"")) << run.output;
    EXPECT_TRUE(run.says(bank + ":6: Controller2Dest is set without Controller2Amount")) << run.output;
    // A failed build writes no output folder at all.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/out")) << "nothing is written";

    // With a valid text the patch is written both under its bank and under Programs.
    write(bank, "[Bright]\ndescription = A lead.\nFilterType = LP 2 Pole\n");
    run = factory(source, home.path() + "/out");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/out/Instrument/Leads/Bright.fxp"));
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/out/Instrument/Programs/Bright.fxp"));
}

TEST(ZentrovaFactory, PressureReachesAPatchOnlyThroughTheRoutingsItNames)
{
    TemporaryHome home;
    const std::string source = home.path() + "/factory";
    // Still sets no controller and Pressed routes only controller 2. Both amounts of Still and
    // controller 1 of Pressed must be stored as 0.
    write(source + "/Instrument/Leads.txt", "[Still]\ndescription = A lead.\n[Pressed]\ndescription = A lead.\n"
                                            "Controller2Source = Aftertouch\nController2Dest = Pitch Amnt\n"
                                            "Controller2Amount = 0.4\n");
    const ToolRun run = factory(source, home.path() + "/out");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto still = storedValues(home.path() + "/out/Instrument/Leads/Still.fxp");
    EXPECT_DOUBLE_EQ(std::stod(still.at("Controller1Amount")), 0.0);
    EXPECT_DOUBLE_EQ(std::stod(still.at("Controller2Amount")), 0.0);
    const auto pressed = storedValues(home.path() + "/out/Instrument/Leads/Pressed.fxp");
    EXPECT_DOUBLE_EQ(std::stod(pressed.at("Controller1Amount")), 0.0);
    // The amount is compared within 1e-6 because it is read back from stored text.
    EXPECT_NEAR(std::stod(pressed.at("Controller2Amount")), 0.4, 1e-6);
    EXPECT_EQ(pressed.at("Controller2Dest"), "Pitch Amnt");
}
