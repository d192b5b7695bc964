// A host that quits while a second thread closes the plug-in's last
// instance: whichever comes first writes the configuration, once and whole.

#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
class ExitWhileClosing : public ::testing::TestWithParam<Deliverable>
{
};
} // namespace

INSTANTIATE_FOR_BOTH_DELIVERABLES(ExitWhileClosing);

TEST_P(ExitWhileClosing, TheConfigurationIsWrittenWholeAndNothingBreaks)
{
    ConfigurationFiles files;
    files.writeUserFile("{Knob Mode}{Linear}\n{Hold2 Scale}{3.25}\n");
    // Every offset of the close against the exit, with one, three and
    // sixteen instances.
    for (int run = 0; run < 27; ++run)
    {
        const int instances = run % 3 == 0 ? 1 : run % 3 == 1 ? 3 : 16;
        const ToolRun host =
            runTool("timeout 120 " + shellQuoted(ZENTROVA_EXIT_CLOSE_HOST_PATH) + " " +
                    shellQuoted(GetParam().libraryPath) + " " + std::to_string(instances) + " " + std::to_string(run));
        ASSERT_EQ(host.status, 0) << "run " << run << ", " << instances << " instances:\n" << host.output;
        ASSERT_EQ(host.output, "") << "run " << run;
    }

    const std::string text = readTextFile(files.userConfigFile());
    EXPECT_EQ(text.rfind("Zentrova Configuration File\n", 0), 0u) << text;
    EXPECT_NE(text.find("{Knob Mode}{Linear}\n"), std::string::npos) << text;
    // The last record, the MIDI banks, is there to its end.
    const std::string banks = "{Midi Banks}{\n";
    const std::size_t lastRecord = text.find(banks);
    ASSERT_NE(lastRecord, std::string::npos) << text;
    std::string emptyBanks;
    for (int bank = 0; bank < Configuration::kMinMidiBanks; ++bank)
        emptyBanks += "<bank />\n";
    EXPECT_EQ(text.substr(lastRecord), banks + emptyBanks + "}\n");
    for (const auto& entry : std::filesystem::directory_iterator(files.home() + "/.config"))
        EXPECT_EQ(entry.path().string(), files.userConfigFile()) << "a temporary file left behind";
    AcquiredConfiguration configuration(*GetParam().flavour);
    EXPECT_EQ(configuration->getKnobMode(), 2);
    EXPECT_EQ(configuration->getHold2Scale(), 3.25f);
    EXPECT_GE(configuration->getNumMidiBanks(), Configuration::kMinMidiBanks);
}
