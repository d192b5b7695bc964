// The library timing tool as a user meets it: run as a program, its private
// home made in a TMPDIR of the test's own, where nothing may be left behind.

#include "patches/PatchFolderList.h"
#include "patches/PatchTypeBits.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, walked so the spawned tool gets every variable but TMPDIR, which is
// replaced.
extern char** environ;

namespace
{
// Both paths are fixed at build time; the plug-in is the library each run of the tool is pointed
// at.
const std::string kPlugin = ZENTROVA_INSTRUMENT_PLUGIN_PATH;
const std::string kTool = ZENTROVA_LIBRARY_TIMING_PATH;
// Long for any machine: what is waited for comes within seconds.
constexpr auto kDeadline = std::chrono::minutes(5);

// A TMPDIR inside a temporary home, for the tool and for the test to look in.
struct TimingFolders
{
    TemporaryHome home;
    // Built after home, because members are built in declaration order; the constructor then makes
    // the folder.
    std::string tmp = home.path() + "/tmp";

    TimingFolders() { std::filesystem::create_directories(tmp); }

    // True when the tool left nothing in its TMPDIR.
    bool empty() const { return std::filesystem::is_empty(tmp); }

    ToolRun timing(const std::string& arguments) const
    {
        // Runs through a shell, so each path is quoted. TMPDIR is set for the tool's command only,
        // not for the test.
        return runTool("TMPDIR=" + shellQuoted(tmp) + " " + shellQuoted(kTool) + " " + arguments);
    }
};

// A folder of the tool's library, once there is one.
bool libraryBegun(const std::string& tmp)
{
    std::error_code error;
    // The error_code overloads end the walk with false, instead of throwing, when a folder cannot
    // be read or vanishes while the tool works.
    for (std::filesystem::recursive_directory_iterator entry(tmp, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().filename() == "Bank 0")
            return true;
    return false;
}
} // namespace

// Each bad argument must end the tool with status 2 before it makes any library, and a plug-in
// that cannot be loaded must end it with status 1.
TEST(ZentrovaLibraryTiming, ABadValueIsNamedWithWhatIsWrongAndLeavesNoFolder)
{
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built";
    TimingFolders folders;
    const struct
    {
        std::string arguments;
        std::string said;
    } cases[] = {
        {"--patches 99999999999", "--patches 99999999999: must be from 1 to 100000 patches"},
        {"--patches 0", "--patches 0: must be from 1 to 100000 patches"},
        {"--rounds abc", "--rounds abc: not a whole number"},
        {"--per-bank -1", "--per-bank -1: must be from 1 to 100000"},
        {"--frobnicate", "--frobnicate: no such option"},
        {"extra", "extra: one argument too many"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = folders.timing(shellQuoted(kPlugin) + " " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(run.says("zentrova-library-timing: " + c.said)) << c.arguments << "\n" << run.output;
        // A line beginning with library: is what a run prints once its library is made, so its
        // absence shows the tool stopped first.
        EXPECT_FALSE(run.says("library:")) << c.arguments << "\n" << run.output;
    }
    // The file does not exist; the message must name the full path.
    const ToolRun missing = folders.timing(shellQuoted(folders.home.path() + "/Missing.so"));
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_TRUE(missing.says("cannot load " + folders.home.path() + "/Missing.so: no such file")) << missing.output;
    // Checked once after all the failing runs, so a folder left by any of them fails it.
    EXPECT_TRUE(folders.empty()) << "a failure leaves no temporary home";

    // Standard error is thrown away, so the usage line checked must come on standard output.
    const ToolRun help = runTool("{ " + shellQuoted(kTool) + " --help 2>/dev/null; }");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_TRUE(help.says("usage: zentrova-library-timing PLUGIN.so [options]")) << help.output;
}

TEST(ZentrovaLibraryTiming, ARunRemovesItsHomeWhenItEnds)
{
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built";
    TimingFolders folders;
    // Two patches and one round keep the run short.
    const ToolRun run = folders.timing(shellQuoted(kPlugin) + " --patches 2 --rounds 1");
    EXPECT_EQ(run.status, 0) << run.output;
    // The library folder's name begins with this prefix inside the test's TMPDIR, which shows
    // TMPDIR was followed.
    EXPECT_TRUE(run.says("library: 2 patches in " + folders.tmp + "/zentrova-timing-")) << run.output;
    EXPECT_TRUE(folders.empty());
}

TEST(ZentrovaLibraryTiming, AFolderOfAnyNameIsConfiguredAsItself)
{
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built";
    TimingFolders folders;
    // A name with a quote, an angle bracket, an ampersand and a brace, characters that a shell,
    // markup or the config's brace syntax could misread.
    const std::string odd = folders.home.path() + "/a\"b<c&d}e";
    std::filesystem::create_directories(odd);
    // --keep leaves the home in place so its config can be read, so this test does not check that
    // TMPDIR is empty.
    const ToolRun run =
        folders.timing(shellQuoted(kPlugin) + " --patches 1 --rounds 1 --keep --folder " + shellQuoted(odd));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t kept = run.output.find("home kept in ");
    ASSERT_NE(kept, std::string::npos) << run.output;
    // 13 is the length of "home kept in "; the path runs from there to the end of that line.
    const std::string home = run.output.substr(kept + 13, run.output.find('\n', kept) - kept - 13);
    // As the tool wrote it for the plug-in to read.
    std::ifstream file(home + "/config/com.vorlixworks.Zentrova2.sup");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = "{Inst Patch Folders}{";
    const std::size_t begin = text.find(key);
    ASSERT_NE(begin, std::string::npos) << text;
    // The value ends at the first brace that is followed by a newline; the brace inside the odd
    // name is followed by e, so it does not end the value.
    const std::size_t end = text.find("}\n", begin + key.size());
    ASSERT_NE(end, std::string::npos) << text;
    std::vector<std::string> paths;
    // Parsed as instrument folders. The test passes if any folder of any bank is the odd path
    // unchanged.
    for (const BankFolderInfo& bank :
         PatchFolderList::read(text.substr(begin + key.size(), end - begin - key.size()), kFileTypeInstrument))
        for (const FolderInfo& folder : bank.folders())
            paths.push_back(folder.path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), odd), paths.end()) << text;
}

// The tool is spawned directly rather than through a shell, so SIGINT reaches it alone and the
// wait status is its own.
TEST(ZentrovaLibraryTiming, AnInterruptedRunRemovesItsHome)
{
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built";
    TimingFolders folders;
    const std::string log = folders.home.path() + "/log";
    // 10000 patches make the library take long enough to catch the tool while it writes it.
    std::vector<std::string> words = {kTool, kPlugin, "--patches", "10000"};
    std::vector<char*> arguments;
    // The argument pointers point into words, which must outlive the spawn.
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    // TMPDIR comes first, and any TMPDIR inherited from the environment is left out, so only one
    // is seen.
    std::vector<std::string> settings = {"TMPDIR=" + folders.tmp};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("TMPDIR=", 0) != 0)
            settings.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the log, and standard error is then made a copy of it; the actions
    // run in this order.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Ctrl-C as a terminal delivers it, whatever this process ignores or
    // holds back (a shell without job control starts it ignoring SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // An empty mask, so no signal is blocked in the child.
    posix_spawnattr_setsigmask(&attributes, &signals);
    // SIGINT alone is reset to its default action in the child.
    sigaddset(&signals, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t tool = 0;
    // The path is used as given; posix_spawn does not search PATH.
    const int spawned = posix_spawn(&tool, kTool.c_str(), &actions, &attributes, arguments.data(), environment.data());
    // Both objects are destroyed before the assertion, so a failed spawn still frees them.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    // Whether the tool ended by the deadline.
    const auto endsBy = [&](std::chrono::steady_clock::time_point deadline, auto done) {
        while (!done())
        {
            if (waitpid(tool, &status, WNOHANG) == tool)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // Kills and reaps the tool so that a failing test leaves no process behind.
    const auto stop = [&] {
        kill(tool, SIGKILL);
        waitpid(tool, &status, 0);
    };

    // Interrupted while it writes the library.
    ASSERT_FALSE(endsBy(std::chrono::steady_clock::now() + kDeadline, [&] { return libraryBegun(folders.tmp); }))
        << "the tool ended before it was interrupted";
    // endsBy also returns false at the deadline, so whether a library began is checked again.
    if (!libraryBegun(folders.tmp))
    {
        stop();
        FAIL() << "no library was begun in " << folders.tmp;
    }
    // Sent only after a bank folder exists, while the library is being written.
    kill(tool, SIGINT);
    // done never holds, so this waits only for the tool to end or for the deadline.
    if (!endsBy(std::chrono::steady_clock::now() + kDeadline, [] { return false; }))
    {
        stop();
        FAIL() << "the tool did not end when interrupted";
    }
    // A normal exit, with any status, does not pass: the wait status must show death by SIGINT.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "ended as Ctrl-C ends a program";
    EXPECT_TRUE(folders.empty()) << "the interrupted run leaves no temporary home";
}
