// Processes that write the user's configuration as hosts run them: hosts that
// fork children which never exec, and writers killed while they save.

#include "patches/Configuration.h"
#include "tests/patches/ConfigurationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The temporaries and kept-aside changes of every file written under root.
std::vector<std::string> leftovers(const std::string& root)
{
    static const std::regex leftover(".*(\\.~[0-9a-f]{16}|\\.waiting~.*)");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (std::regex_match(entry.path().filename().string(), leftover))
            found.push_back(entry.path().string());
    return found;
}

int waitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

// Runs the steps in a forked child that exits when they return, without the
// exit handlers of the test run.
template <typename Steps>
pid_t forkChild(Steps steps)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        steps();
        _exit(0);
    }
    return child;
}
} // namespace

TEST(ConfigurationWriters, ChildrenForkedDuringSavesKeepNoLockFromLaterSaves)
{
    ConfigurationFiles files;
    ::testing::internal::CaptureStderr();
    AcquiredConfiguration configuration;
    ASSERT_EQ(configuration->save(), Configuration::kFileDone);
    // Children that stay alive, forked the moment the plug-in is seen
    // holding the folder of the file while it saves.
    const int folder = open(fs::path(files.userConfigFile()).parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    constexpr std::size_t kChildren = 5;
    std::atomic<bool> saving{true};
    std::vector<pid_t> children;
    std::atomic<std::size_t> forked{0};
    std::thread forking(
        [&]
        {
            while (saving && forked < kChildren)
            {
                if (flock(folder, LOCK_EX | LOCK_NB) == 0)
                {
                    flock(folder, LOCK_UN);
                    continue;
                }
                const pid_t child = fork();
                if (child == 0)
                {
                    pause();
                    _exit(0);
                }
                if (child > 0)
                {
                    children.push_back(child);
                    ++forked;
                }
            }
        });
    for (int round = 0; round < 2000 && forked < kChildren; ++round)
    {
        configuration->setHold2Scale(static_cast<float>(round));
        configuration->save();
    }
    saving = false;
    forking.join();
    close(folder);
    configuration.release();

    // A later close here, then one in another process, while every child lives.
    {
        PluginInstance plugin;
        plugin->getConfiguration()->setHold2Scale(100.0f);
    }
    const pid_t other = forkChild(
        [&]
        {
            PluginInstance plugin;
            plugin->getConfiguration()->setDamperScale(0.125f);
        });
    const int otherStatus = waitForChild(other);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(children.size(), kChildren);
    EXPECT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0);
    EXPECT_EQ(errors.find("Kept Aside"), std::string::npos) << "every save had its turn:\n" << errors;
    EXPECT_TRUE(leftovers(files.home()).empty());
    const AcquiredConfiguration written;
    EXPECT_EQ(written->getHold2Scale(), 100.0f);
    EXPECT_EQ(written->getDamperScale(), 0.125f);
    for (const pid_t child : children)
    {
        kill(child, SIGKILL);
        waitForChild(child);
    }
}

TEST(ConfigurationWriters, SavesKilledAtAnyMomentLeaveNothingAfterTheNextSave)
{
    ConfigurationFiles files;
    std::mt19937 random(75);
    for (int round = 0; round < 25; ++round)
    {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = forkChild(
            [&]
            {
                close(progress[0]);
                AcquiredConfiguration configuration;
                for (int save = 0;; ++save)
                {
                    configuration->setHold2Scale(static_cast<float>(save));
                    configuration->save();
                    if (write(progress[1], "s", 1) != 1)
                        return;
                }
            });
        close(progress[1]);
        // After a few saves, at a moment that varies within the next ones.
        char byte;
        for (int saves = 1 + static_cast<int>(random() % 3); saves > 0; --saves)
            ASSERT_EQ(read(progress[0], &byte, 1), 1);
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child, SIGKILL);
        waitForChild(child);
        close(progress[0]);
    }

    PluginInstance plugin;
    plugin->getConfiguration()->setKnobMode(2);
    plugin.close();
    EXPECT_TRUE(leftovers(files.home()).empty());
    const AcquiredConfiguration written;
    EXPECT_EQ(written->getKnobMode(), 2);
}

TEST(ConfigurationWriters, ASaveKilledByTheFileSizeLimitLeavesNothingAfterTheNextSave)
{
    ConfigurationFiles files;
    const pid_t child = forkChild(
        []
        {
            AcquiredConfiguration configuration;
            configuration->setKnobMode(1);
            const rlimit limit{64, 64};
            setrlimit(RLIMIT_FSIZE, &limit);
            configuration->save();
        });
    const int status = waitForChild(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    ASSERT_FALSE(leftovers(files.home()).empty()) << "the killed save left a partial file";

    PluginInstance plugin;
    plugin.close();
    EXPECT_TRUE(leftovers(files.home()).empty());
}

TEST(ConfigurationWriters, ALiveWritersTemporaryIsLeftToIt)
{
    ConfigurationFiles files;
    const std::string temporary = files.userConfigFile() + ".~0123456789abcdef";
    fs::create_directories(fs::path(temporary).parent_path());
    writeTextFile(temporary, "Zentrova Configuration File\n{Knob Mode}{Linear}\n");
    // Locked as its writer locks it, here on a file of its own.
    const int writer = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    {
        PluginInstance plugin;
    }
    EXPECT_TRUE(fs::exists(temporary));
    close(writer);
    {
        PluginInstance plugin;
    }
    EXPECT_FALSE(fs::exists(temporary)) << "its writer is gone";
}

TEST(ConfigurationWriters, ASaveWhoseTurnDoesNotComeKeepsItsChangesForTheNextOne)
{
    ConfigurationFiles files;
    files.writeUserFile("{Knob Mode}{Circular}\n");
    const std::string before = readTextFile(files.userConfigFile());
    // Another program keeps the folder locked through the whole wait.
    const int folder = open(fs::path(files.userConfigFile()).parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    ::testing::internal::CaptureStderr();
    {
        PluginInstance plugin;
        plugin->getConfiguration()->setHold2Scale(7.5f);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Kept Aside"), std::string::npos) << errors;
    EXPECT_EQ(readTextFile(files.userConfigFile()), before) << "the file is left to the program holding it";
    close(folder);

    {
        PluginInstance plugin;
        plugin->getConfiguration()->setDamperScale(0.25f);
    }
    EXPECT_TRUE(leftovers(files.home()).empty());
    const AcquiredConfiguration written;
    EXPECT_EQ(written->getHold2Scale(), 7.5f);
    EXPECT_EQ(written->getDamperScale(), 0.25f);
    EXPECT_EQ(written->getKnobMode(), 0);
}
