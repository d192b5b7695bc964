// A host that quits while a second thread closes the plug-in's last
// instance. The configuration it changed is written once and whole
// whichever comes first (ConfigurationWriters, in this process's copy of
// the plug-in, where a test can change it).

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

TEST_P(ExitWhileClosing, NothingBreaksAndTheUnchangedConfigurationIsLeftAsItWas)
{
    ConfigurationFiles files;
    files.writeUserFile("{Knob Mode}{Linear}\n{Hold2 Scale}{3.25}\n");
    const std::string before = readTextFile(files.userConfigFile());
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

    // The host changes no setting: nothing is written, nor left beside it.
    EXPECT_EQ(readTextFile(files.userConfigFile()), before);
    for (const auto& entry : std::filesystem::directory_iterator(files.home() + "/.config"))
        EXPECT_EQ(entry.path().string(), files.userConfigFile()) << "a file left behind";
    AcquiredConfiguration configuration(*GetParam().flavour);
    EXPECT_EQ(configuration->getKnobMode(), 2);
    EXPECT_EQ(configuration->getHold2Scale(), 3.25f);
}
