// Processes that write the user's configuration as hosts run them: hosts that
// fork children which never exec, and writers killed while they save.

#include "patches/Configuration.h"
#include "tests/patches/ConfigurationTestSupport.h"
#include "tests/support/RecordingAlerts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

// A busy wait: a sleep would put both threads at the scheduler's mercy.
// Nothing for a negative time.
void spin(int microseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < end)
    {
    }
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
    configuration->setKnobMode(1);
    ASSERT_EQ(configuration->save(), Configuration::kFileDone);
    // Children that stay alive, forked the moment the plug-in is seen
    // holding the lock of the file while it saves.
    const int turn = open((files.userConfigFile() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(turn, 0);
    constexpr std::size_t kChildren = 5;
    std::atomic<bool> saving{true};
    std::vector<pid_t> children;
    std::atomic<std::size_t> forked{0};
    std::thread forking(
        [&]
        {
            while (saving && forked < kChildren)
            {
                if (flock(turn, LOCK_EX | LOCK_NB) == 0)
                {
                    flock(turn, LOCK_UN);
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
    close(turn);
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
        plugin->getConfiguration()->setKnobMode(1);
    }
    EXPECT_TRUE(fs::exists(temporary));
    close(writer);
    {
        PluginInstance plugin;
        plugin->getConfiguration()->setKnobMode(2);
    }
    EXPECT_FALSE(fs::exists(temporary)) << "its writer is gone";
}

TEST(ConfigurationWriters, AHostThatQuitsWhileItClosesTheLastInstanceWritesItsChangesOnceAndWhole)
{
    ConfigurationFiles files;
    files.writeUserFile("{Knob Mode}{Linear}\n");
    // From the close well ahead of the exit, through both at once, to the
    // exit well ahead of the close; with one and with three instances.
    for (int run = 0; run < 18; ++run)
    {
        const pid_t host = forkChild(
            [run]
            {
                std::vector<std::unique_ptr<PluginInstance>> plugins;
                for (int i = run % 2 == 0 ? 1 : 3; i > 0; --i)
                    plugins.push_back(std::make_unique<PluginInstance>());
                plugins.front()->get()->getConfiguration()->setHold2Scale(static_cast<float>(run));
                plugins.resize(1);
                const int offset = (run / 2 % 9 - 4) * 500;
                std::atomic<bool> go{false};
                std::thread closing(
                    [&plugins, &go, offset]
                    {
                        while (!go)
                        {
                        }
                        spin(offset);
                        plugins.front()->close();
                    });
                closing.detach();
                go = true;
                spin(-offset);
                // The exit handlers, the library's among them.
                std::exit(0);
            });
        const int status = waitForChild(host);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
        const std::string text = readTextFile(files.userConfigFile());
        ASSERT_EQ(text.rfind("Zentrova Configuration File\n", 0), 0u) << text;
        // The last record, the MIDI banks, is there to its end.
        ASSERT_EQ(text.substr(text.size() - 11), "<bank />\n}\n") << text;
        ASSERT_EQ(AcquiredConfiguration()->getHold2Scale(), static_cast<float>(run)) << "run " << run;
    }
    EXPECT_TRUE(leftovers(files.home()).empty());
}

TEST(ConfigurationWriters, SavesWhoseTurnDoesNotComeKeepOneSetOfChangesForTheNextOne)
{
    ConfigurationFiles files;
    files.writeUserFile("{Knob Mode}{Circular}\n");
    const std::string before = readTextFile(files.userConfigFile());
    // Another process of the plug-in stopped while it held the turn.
    const int lock = open((files.userConfigFile() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    ::testing::internal::CaptureStderr();
    // Its turn never comes: the save gives up and keeps the changes aside.
    {
        PluginInstance plugin;
        plugin->getConfiguration()->setHold2Scale(7.5f);
    }
    {
        PluginInstance plugin;
        EXPECT_EQ(plugin->getConfiguration()->getHold2Scale(), 7.5f) << "what was kept aside is read";
        plugin->getConfiguration()->setDamperScale(0.75f);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Kept Aside"), std::string::npos) << errors;
    EXPECT_EQ(readTextFile(files.userConfigFile()), before) << "the file is left to the program holding it";
    EXPECT_EQ(leftovers(files.home()).size(), 1u) << "one set of changes for the process";
    close(lock);

    {
        PluginInstance plugin;
        plugin->getConfiguration()->setEditMode(3);
    }
    EXPECT_TRUE(leftovers(files.home()).empty());
    const AcquiredConfiguration written;
    EXPECT_EQ(written->getHold2Scale(), 7.5f);
    EXPECT_EQ(written->getDamperScale(), 0.75f);
    EXPECT_EQ(written->getEditMode(), 3);
    EXPECT_EQ(written->getKnobMode(), 0);
}

TEST(ConfigurationWriters, ALockOnTheFolderOfTheFileKeepsNoSaveWaiting)
{
    ConfigurationFiles files;
    const int folder = open(fs::path(files.userConfigFile()).parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    ::testing::internal::CaptureStderr();
    {
        PluginInstance plugin;
        plugin->getConfiguration()->setHold2Scale(5.0f);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    close(folder);
    EXPECT_EQ(errors.find("Kept Aside"), std::string::npos) << errors;
    EXPECT_TRUE(leftovers(files.home()).empty());
    EXPECT_EQ(AcquiredConfiguration()->getHold2Scale(), 5.0f);
}

TEST(ConfigurationWriters, NothingIsWrittenWhenNothingChanged)
{
    ConfigurationFiles files;
    // Whoever holds the turn, a close with nothing to write does not wait
    // for it.
    const int lock = open((files.userConfigFile() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    {
        PluginInstance plugin;
        plugin->getConfiguration()->setKnobMode(1);
        plugin->getConfiguration()->setKnobMode(-1);
    }
    close(lock);
    EXPECT_FALSE(fs::exists(files.userConfigFile()));
    EXPECT_TRUE(leftovers(files.home()).empty());

    // A home where nothing can be written, not even by the superuser: the
    // user is told nothing.
    const std::string blocked = files.home() + "/blocked";
    writeTextFile(blocked, "");
    const std::string configHome = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", (blocked + "/config").c_str(), 1);
    RecordingAlerts alerts;
    {
        PluginInstance plugin;
    }
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    EXPECT_TRUE(alerts.titles.empty()) << alerts.titles.front();
}
