// The instrument and the effect loaded in one process share the user's
// configuration file, each library with a configuration of its own: here
// this test program's copy of the plug-in code, as the deliverable of the
// case, and the other deliverable's built library, loaded as a host loads
// it. Their last instances close at the same moment on two threads.

#include "patches/Configuration.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/Deliverables.h"
#include "tests/support/RecordingAlerts.h"
#include "tools/PluginLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace
{
class SharedConfigurationFile : public ::testing::TestWithParam<Deliverable>
{
protected:
    const Deliverable& other() const { return GetParam().isEffect ? instrumentDeliverable() : effectDeliverable(); }
};
} // namespace

INSTANTIATE_FOR_BOTH_DELIVERABLES(SharedConfigurationFile);

TEST_P(SharedConfigurationFile, NoSaveFailsAndNoChangeIsLost)
{
    ConfigurationFiles files;
    // Loaded throughout, so that each close leaves the library where it is.
    const PluginLibrary library(other().libraryPath);
    RecordingAlerts alerts;
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 40; ++round)
    {
        // The other library reads the file before this one changes it.
        std::unique_ptr<HostedPlugin> theirs = loadPlugin(other());
        auto ours = std::make_unique<PluginInstance>(PluginInstance::quietHost, *GetParam().flavour);
        Configuration& configuration = *(*ours)->getConfiguration();
        const float scale = 1.0f + static_cast<float>(round);
        const int parameter = round % Configuration::kNumControllableParameters;
        // Controllers that no parameter has before a file gives them one.
        const int controller = 120 + round % 8;
        configuration.setHold2Scale(scale);
        configuration.setMidiController(parameter, controller, kMidiControllerMapChanged);

        std::atomic<bool> go{false};
        std::thread closingTheirs(
            [&]
            {
                while (!go.load())
                {
                }
                theirs.reset();
            });
        std::thread closingOurs(
            [&]
            {
                while (!go.load())
                {
                }
                ours.reset();
            });
        go = true;
        closingTheirs.join();
        closingOurs.join();

        const AcquiredConfiguration written(*GetParam().flavour);
        ASSERT_EQ(written->getHold2Scale(), scale) << "round " << round;
        ASSERT_EQ(written->getMidiController(parameter), controller) << "round " << round;
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("Not Saved"), std::string::npos) << errors;
    EXPECT_TRUE(alerts.naming(files.userConfigFile()).empty());
}
