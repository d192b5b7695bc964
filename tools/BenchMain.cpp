// zentrova-bench: how many voices the instrument holds for its CPU time,
// against a peer synthesizer loaded the same way, in one run:
//   build/zentrova-bench [--plugin Zentrova2.so] [--peer amsynth_vst.so|none]
//                        [--seconds S] [--repeats R] [--quick] [--silence S]
//                        [--voices N,N,...] [--block N] [--simd PATH,PATH,...]
//                        [--instances N] [--editors N] [--editor-seconds S]
//                        [--editor-only] [--actions R] [--actions-only]
//                        [--chords R] [--chords-only]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "simd/SystemInfo.h"
#include "tools/ActionBenchmark.h"
#include "tools/ChordBenchmark.h"
#include "tools/CommandLine.h"
#include "tools/EditorBenchmark.h"
#include "tools/HostedPlugin.h"
#include "tools/InstanceBenchmark.h"
#include "tools/RenderStatistics.h"
#include "tools/SimdSetting.h"
#include "tools/VoiceBenchmark.h"
#include "tools/XServerProcess.h"

#ifndef ZENTROVA_DEFAULT_PLUGIN
// The default instrument, used as Options::plugin unless --plugin names another. The build may
// define ZENTROVA_DEFAULT_PLUGIN to replace it.
#define ZENTROVA_DEFAULT_PLUGIN "build/Zentrova2.vst/Contents/x86_64-linux/Zentrova2.so"
#endif

namespace
{
// An absolute path, so peerFile returns it unchanged. When this file is absent and --peer was not
// given, the instrument is measured alone.
constexpr const char* kDefaultPeer = "/usr/lib/vst/amsynth_vst.so";
// The percent of one core that ours may use at 128 voices, judged in printTargets.
constexpr double kTargetPercent = 15.0;
// At 128 voices, ours may use at most this share of the peer's CPU. printTargets and the per-path
// summary in run both test ours <= 0.25 × peer.
constexpr double kTargetPeerRatio = 0.25;
// The share of the block budget that the worst block, and the wave change's worst block, must stay
// under. At 48 kHz with 64 samples that is under 666.7 us of 1333.3 us.
constexpr double kTargetBlockShare = 0.5;
// Per further instance, with the next constant: the limits on heap growth and opening time that
// measureInstances checks.
constexpr double kTargetInstanceMegabytes = 2.0;
constexpr double kTargetOpenMilliseconds = 1.0;
// The CPU percent allowed in the instance figures' late silence, whose peak must also be exactly
// zero.
constexpr double kTargetSilencePercent = 0.02;
// Editor heap limits: one for after every editor is closed, and the next for each editor opened
// beyond the first.
constexpr double kTargetClosedEditorMegabytes = 1.0;
constexpr double kTargetFurtherEditorMegabytes = 2.0;
// The extra idle CPU percent an open editor may add over the run without one.
constexpr double kTargetEditorIdlePercent = 0.1;
// Under automation, the X server's CPU may be at most this times the process's: 4% for the process
// allows 1% for the server.
constexpr double kTargetServerShare = 0.25;
// The editor loop length with --quick when --editor-seconds is not given.
constexpr double kQuickEditorSeconds = 5.0;
// Of the actions, the worst block as a share of its duration.
constexpr double kTargetProgramChangeShare = 0.25;
constexpr double kTargetEveryParameterShare = 0.5;
constexpr double kTargetWaveChangeShare = 0.25;
// The action repeats with --quick when --actions is not given.
constexpr int kQuickActionRepeats = 20;
// Of the held chords: ours against the peer's five notes, the rise of the
// cost between any voice count and a larger one, and a program long after
// its last note.
constexpr double kTargetChordRatio = 0.5;
// With 0.05, no voice count may cost more than 5% above any larger count.
constexpr double kTargetVoiceCountRise = 0.05;
// The CPU percent each factory program may use during its rest, from kRestFrom to kRestTo.
constexpr double kTargetRestPercent = 0.02;
constexpr int kQuickChordRepeats = 1;
// Each held chord costs a tenth of a second of CPU or so: runs are cheap,
// and the machine's slow stretches last seconds.
constexpr int kChordRepeats = 5;

// parse fills these over their defaults, and checkOptions then checks them. run works on a copy so
// that it can switch an unusable default peer to none.
struct Options
{
    std::string plugin = ZENTROVA_DEFAULT_PLUGIN;
    // "none" measures ours alone.
    std::string peer = kDefaultPeer;
    // Named on the command line: it must be there.
    bool peerNamed = false;
    double seconds = 10.0;
    // Of the silence after the release; 0 ends each run with the held notes,
    // so that a profile holds nothing else.
    double silence = 10.0;
    int repeats = 3;
    bool quick = false;
    int block = 64;
    // The rows of the held-voice table, in the order given. The targets and the per-path summary
    // need 128 among them.
    std::vector<int> voices{1, 16, 64, 128};
    // Each measured in a process of its own; none: the path ZENTROVA_SIMD
    // or the processor gives.
    std::vector<SimdPath> simd;
    // Instances of the project whose memory and opening are measured; 0
    // measures neither them nor the late silence.
    int instances = 20;
    // Editors of as many instances open together for the heap figure; 0
    // measures no editor.
    int editors = 4;
    // Of each editor loop; negative: 30 s, or 5 with --quick.
    double editorSeconds = -1.0;
    // Set by --editor-only. Like actionsOnly and chordsOnly it ends measure early, and
    // checkOptions allows at most one of the three.
    bool editorOnly = false;
    // Repeats of each action; 0 measures none, negative: 60, or 20 with
    // --quick.
    int actions = -1;
    bool actionsOnly = false;
    // Runs of each held chord and rest; 0 measures none, negative: 5, or 1
    // with --quick.
    int chords = -1;
    bool chordsOnly = false;
};

// Prints the help text to out. The ranges it lists are the ones parse enforces through wholeValue,
// numberValue and voiceCounts.
void usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: zentrova-bench [options]\n"
                 "  --plugin FILE.so   the instrument to measure (default: the one built with this program)\n"
                 "  --peer FILE.so     the peer to compare with, or none (default %s,\n"
                 "                     measured alone when that one is not installed)\n"
                 "  --seconds S        seconds of held notes per run, 2 to 3600 (default 10)\n"
                 "  --repeats R        runs per figure, the best kept, 1 to 100 (default 3)\n"
                 "  --quick            48 kHz with 64-sample blocks only\n"
                 "  --voices N,N,...   voice counts at 48 kHz, each 1 to 128 (default 1,16,64,128)\n"
                 "  --block N          block size of those runs, 1 to 4096 (default 64)\n"
                 "  --silence S        seconds of silence measured after the release, 0 for none, at most 3600\n"
                 "                     (default 10)\n"
                 "  --simd P,P,...     vector paths to measure one after the other: sse, avx2, avx512\n"
                 "                     (default: the one ZENTROVA_SIMD or the processor gives)\n"
                 "  --instances N      instances opened for the memory and opening figures, 0 for none, else\n"
                 "                     2 to 1000 (default 20)\n"
                 "  --editors N        editors open together for the editor's heap figure, 1 to 8, 0 for no editor\n"
                 "                     figures (default 4; they need an X display)\n"
                 "  --editor-seconds S seconds of each editor loop: without an editor, idling, automated,\n"
                 "                     0.5 to 3600 (default 30, with --quick 5)\n"
                 "  --editor-only      the editor figures alone\n"
                 "  --actions R        repeats of each action (program change, every parameter, wave change),\n"
                 "                     0 for none, at most 1000 (default 60, with --quick 20)\n"
                 "  --actions-only     the action figures alone\n"
                 "  --chords R         runs of each held chord (five notes on factory programs, 1 to 16 voices)\n"
                 "                     and of each factory program's rest, the best kept, 0 for none, at most 100\n"
                 "                     (default 5, with --quick 1)\n"
                 "  --chords-only      the chord and rest figures alone\n"
                 "  --help, -h         print this\n",
                 kDefaultPeer);
}

// The items of a comma-separated list, empty ones too.
std::vector<std::string> commaList(const std::string& list)
{
    std::vector<std::string> items;
    // The loop runs while start <= size, so an empty list or a trailing comma still yields an
    // empty last item. "1,16" gives "1" and "16", and then start 5 ends the loop; "" gives one
    // empty item; "1," gives "1" and "".
    for (std::size_t start = 0; start <= list.size();)
    {
        // find gives npos when no comma remains, and min clamps that to size, so the last item
        // runs to the end.
        const std::size_t end = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Parses the items in list order and keeps duplicates, so each named path is measured in turn. The
// first unknown item throws a UsageError naming the option, the list and the item.
std::vector<SimdPath> simdPaths(const std::string& argument, const std::string& list)
{
    std::vector<SimdPath> paths;
    for (const std::string& name : commaList(list))
    {
        const std::optional<SimdPath> path = SystemInfo::parseSimdPath(name.c_str());
        if (!path)
            throw UsageError(argument + " " + list + ": \"" + name + "\" is not one of sse, avx2, avx512");
        paths.push_back(*path);
    }
    return paths;
}

std::vector<int> voiceCounts(const std::string& argument, const std::string& list)
{
    std::vector<int> counts;
    for (const std::string& count : commaList(list))
    {
        char* last = nullptr;
        // strtol leaves last just past the digits it read, so *last must be the terminator: "16x"
        // stops at 'x' and is refused. strtol skips leading blanks and takes a sign, so " +16"
        // reads as 16.
        const long voices = std::strtol(count.c_str(), &last, 10);
        // An empty item, from ",," or a trailing comma, fails the empty test. Every count must lie
        // from 1 to 128.
        if (count.empty() || *last != '\0' || voices < 1 || voices > 128)
            throw UsageError(argument + " " + list + ": \"" + count + "\" is not a voice count from 1 to 128");
        counts.push_back(static_cast<int>(voices));
    }
    return counts;
}

// Options that leave nothing to measure, or exclude each other.
void checkOptions(const Options& options)
{
    // These counts default to -1, so only an explicit 0 together with the matching -only flag is
    // refused.
    if (options.editorOnly && options.editors == 0)
        throw UsageError("--editor-only with --editors 0 leaves nothing to measure");
    if (options.actionsOnly && options.actions == 0)
        throw UsageError("--actions-only with --actions 0 leaves nothing to measure");
    if (options.chordsOnly && options.chords == 0)
        throw UsageError("--chords-only with --chords 0 leaves nothing to measure");
    // Counts the three flags as integers: any two of them set gives 2 and is refused.
    if (int(options.actionsOnly) + int(options.editorOnly) + int(options.chordsOnly) > 1)
        throw UsageError("--actions-only, --editor-only and --chords-only exclude each other");
}

// Walks the arguments once, and each option overrides any earlier occurrence of itself, so
// --voices and --simd replace their lists rather than adding to them. Errors leave by UsageError,
// so the return is always true.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--plugin")
            options.plugin = optionValue(argc, argv, i);
        else if (argument == "--peer")
        {
            options.peer = optionValue(argc, argv, i);
            // A named peer must exist and open, or run stops. The default peer is dropped quietly
            // instead.
            options.peerNamed = true;
        }
        else if (argument == "--seconds")
            options.seconds = numberValue(argument, optionValue(argc, argv, i), 2.0, 3600.0, "s");
        else if (argument == "--silence")
            options.silence = numberValue(argument, optionValue(argc, argv, i), 0.0, 3600.0, "s");
        else if (argument == "--repeats")
            options.repeats = static_cast<int>(wholeValue(argument, optionValue(argc, argv, i), 1, 100));
        else if (argument == "--block")
            options.block = static_cast<int>(wholeValue(argument, optionValue(argc, argv, i), 1, 4096));
        else if (argument == "--simd")
            options.simd = simdPaths(argument, optionValue(argc, argv, i));
        else if (argument == "--instances")
        {
            const std::string text = optionValue(argc, argv, i);
            // 1 passes wholeValue's range and is refused just below, since one instance leaves no
            // further instances to measure.
            options.instances = static_cast<int>(wholeValue(argument, text, 0, 1000));
            // The figures are those of the instances after the first.
            if (options.instances == 1)
                throw UsageError(argument + " " + text + ": 0 for none, else at least 2");
        }
        else if (argument == "--editors")
            options.editors = static_cast<int>(wholeValue(argument, optionValue(argc, argv, i), 0, 8));
        else if (argument == "--editor-seconds")
            options.editorSeconds = numberValue(argument, optionValue(argc, argv, i), 0.5, 3600.0, "s");
        else if (argument == "--editor-only")
            options.editorOnly = true;
        else if (argument == "--actions")
            options.actions = static_cast<int>(wholeValue(argument, optionValue(argc, argv, i), 0, 1000));
        else if (argument == "--actions-only")
            options.actionsOnly = true;
        else if (argument == "--chords")
            options.chords = static_cast<int>(wholeValue(argument, optionValue(argc, argv, i), 0, 100));
        else if (argument == "--chords-only")
            options.chordsOnly = true;
        else if (argument == "--quick")
            options.quick = true;
        else if (argument == "--voices")
            options.voices = voiceCounts(argument, optionValue(argc, argv, i));
        else
            unknownArgument(argument);
    }
    // Checked once every argument has been read, so the -only flags and their counts may come in
    // any order.
    checkOptions(options);
    return true;
}

// Where the plug-in loader looks for a peer's library.
std::string peerFile(const std::string& peer)
{
    // A name without a slash becomes "./" plus the name, so "amsynth_vst.so" gives
    // "./amsynth_vst.so"; a path with a slash is kept as is. run and measure test for the peer's
    // existence on this same form.
    return peer.find('/') == std::string::npos ? "./" + peer : peer;
}

// Both plug-ins keep settings under the home folder: they get a temporary
// one, where the peer is told to play every note it is given.
class BenchmarkHome
{
public:
    // mkdtemp replaces the XXXXXX in pattern in place, so the folder's name is read back from
    // pattern. The environment variables set last are inherited by every child forked afterwards,
    // and both config files exist before the caller loads any plug-in.
    BenchmarkHome()
    {
        char pattern[] = "/tmp/zentrova-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
        const std::filesystem::path home(m_path);
        // The folders are made before the files, since an ofstream creates no parent folders.
        std::filesystem::create_directories(home / ".config" / "amsynth");
        std::filesystem::create_directories(home / ".local" / "share");
        std::ofstream(home / ".config" / "amsynth" / "config") << "polyphony\t128\n";
        std::ofstream(home / ".amSynthrc") << "polyphony\t128\n";
        setenv("HOME", m_path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home / "share").c_str(), 1);
    }
    // Removes the whole tree. The error_code form keeps a failure from throwing out of the
    // destructor. The variables the constructor set are left pointing at the removed folder.
    ~BenchmarkHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::string m_path;
};

// Prints the label and the lines on one line, the first after a space and the rest after "; ":
// {"a", "b"} gives "label patch: a; b".
void printPatch(const char* label, const std::vector<std::string>& lines)
{
    std::printf("%s patch:", label);
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::printf("%s%s", i == 0 ? " " : "; ", lines[i].c_str());
    std::printf("\n");
}

// The word that ends every target line.
const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// The 128-voice figures of one run, for the summary of several paths.
struct Figures
{
    // A negative value means not measured. measure fills both only when 128 voices were run, and
    // fills peer only when there is a peer. The struct crosses runInChild's pipe as raw bytes, so
    // it has to stay plain data.
    double ours = -1.0;
    double peer = -1.0;
};

void printInstances(const char* label, const InstanceBenchmark::Result& r)
{
    std::printf("  %-9s each further instance %6.2f MB, %7.2f ms, %.0f page faults (first %6.2f MB, %7.2f ms); "
                "25-30 s after the release CPU %.4f%%, peak %.3g\n",
                label, r.megabytesPerInstance, r.openMilliseconds, r.faultsPerInstance, r.firstMegabytes,
                r.firstOpenMilliseconds, r.silenceCpuPercent, r.silencePeak);
}

// Runs InstanceBenchmark with the Case's defaults except the instance count. The peer's row is
// only printed; every verdict judges ours alone.
void measureInstances(const Options& options, const BenchmarkSubject& ours, const BenchmarkSubject* peer)
{
    InstanceBenchmark::Case c;
    c.instances = options.instances;
    std::printf("\n%d instances in one process, each opened and run one %d-sample block at %.0f Hz (medians of "
                "the further ones);\none instance of one note, %.0f-%.0f s after its release\n",
                c.instances, c.blockSize, c.sampleRate, c.silenceFrom, c.silenceTo);
    const InstanceBenchmark::Result r = InstanceBenchmark::run(ours, c);
    printInstances(ours.label.c_str(), r);
    if (peer)
        printInstances(peer->label.c_str(), InstanceBenchmark::run(*peer, c));
    std::printf("  targets: at most %.0f MB and %.0f ms per further instance: %s, %s; silence at most %.2f%% "
                "with exact zero: %s\n",
                kTargetInstanceMegabytes, kTargetOpenMilliseconds,
                verdict(r.megabytesPerInstance <= kTargetInstanceMegabytes),
                verdict(r.openMilliseconds <= kTargetOpenMilliseconds), kTargetSilencePercent,
                verdict(r.silenceCpuPercent <= kTargetSilencePercent && r.silencePeak == 0.0));
    std::fflush(stdout);
}

// Negative figures print as "not measured", and others print with three decimals: 0.1234 gives
// "0.123%".
std::string percentOrNone(double percent)
{
    if (percent < 0.0)
        return "not measured";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f%%", percent);
    return text;
}

// Prints two lines per subject. The second line passes "" for the label so that its columns sit
// under the first line's.
void printEditor(const char* label, const EditorBenchmark::Result& r)
{
    std::printf("  %-9s %dx%d, open to first drawing %.1f ms (reopened %.1f ms); heap %+.2f MB with one open, "
                "%+.2f MB each further open, %+.2f MB all closed\n",
                label, r.width, r.height, r.firstOpenMilliseconds, r.reopenMilliseconds, r.oneOpenMegabytes,
                r.furtherOpenMegabytes, r.closedMegabytes);
    std::printf("  %-9s idling: CPU %.3f%% against %.3f%% without the editor (+%.3f%%), X server %s against %s; "
                "automated (%d parameters): CPU %.2f%%, X server %s",
                "", r.idleCpuPercent, r.baselineCpuPercent, r.idleCpuPercent - r.baselineCpuPercent,
                percentOrNone(r.idleServerPercent).c_str(), percentOrNone(r.baselineServerPercent).c_str(),
                r.parameters, r.automationCpuPercent, percentOrNone(r.automationServerPercent).c_str());
    // The ratio is printed only when there is a server figure and the process CPU is positive, so
    // it never divides by zero.
    if (r.automationServerPercent >= 0.0 && r.automationCpuPercent > 0.0)
        std::printf(", X server/process %.2f", r.automationServerPercent / r.automationCpuPercent);
    std::printf("\n");
    std::fflush(stdout);
}

// Runs work (which fills result and gives an exit status) in a child
// process and brings result back through a pipe: the child's exit status, or
// -1 when it gave no result or a signal ended it (then *signal is set).
template <typename Result, typename Work> int runInChild(Result& result, Work work, int* signal = nullptr)
{
    // result crosses the pipe as its raw bytes, so only plain data with no pointers into the
    // child's memory arrives intact.
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("cannot create a pipe");
    // Flushed before the fork; otherwise text still in the buffers would be copied into the child
    // and written by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start a process");
    // In the child. An exception escaping work would unwind through the caller's code in the child
    // and carry on as a second copy of the program, so every caller's work catches its own.
    if (child == 0)
    {
        close(channel[0]);
        const int status = work(result);
        std::fflush(stdout);
        std::fflush(stderr);
        const ssize_t written = write(channel[1], &result, sizeof result);
        // _exit skips atexit handlers, static destructors and stdio's flushing, hence the flushes
        // just above. A short write turns a zero status into 1.
        _exit(written == static_cast<ssize_t>(sizeof result) ? status : 1);
    }
    // The parent's write end must be closed before reading. Then a child that dies before writing
    // gives end-of-file, read returns 0 and the call reports -1, instead of blocking forever.
    close(channel[1]);
    // One read of sizeof result; anything shorter counts as no result, and result may then hold
    // its old or partly overwritten bytes.
    const ssize_t got = read(channel[0], &result, sizeof result);
    close(channel[0]);
    int status = 0;
    // Waited for after the read, so that the exit status is known and the child is reaped.
    waitpid(child, &status, 0);
    if (signal)
        *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (got != static_cast<ssize_t>(sizeof result) || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Each plug-in's editor in a process of its own: the heap and CPU figures
// are the process's, and a toolkit that aborts ends only its own figures.
bool measureEditorInChild(const BenchmarkSubject& subject, const EditorBenchmark::Case& c, EditorBenchmark::Result& r)
{
    // Stays 0 unless a signal ended the child, for example when a toolkit aborts.
    int signal = 0;
    const int status = runInChild(
        r,
        [&](EditorBenchmark::Result& result) {
            // The temporary home hides the system's data folders, where GLib
            // toolkits find the schemas and file types they cannot start without.
            const char* data = std::getenv("XDG_DATA_DIRS");
            // Appends the system folders to whatever is set, here BenchmarkHome's value. The
            // change happens only in the child, so the parent and the next subject's child start
            // from the unchanged environment.
            setenv("XDG_DATA_DIRS", (std::string(data ? data : "") + ":/usr/local/share:/usr/share").c_str(), 1);
            try
            {
                result = EditorBenchmark::run(subject, c);
                return 0;
            }
            catch (const std::exception& error)
            {
                // Printed by the child; runInChild flushes it before the child exits.
                std::printf("  %s: no editor figures: %s\n", subject.label.c_str(), error.what());
                return 1;
            }
        },
        &signal);
    if (signal != 0)
        std::printf("  %s: no editor figures: its process ended by signal %d\n", subject.label.c_str(), signal);
    // True only with a complete result and exit status 0.
    return status == 0;
}

void measureEditors(const Options& options, const BenchmarkSubject& ours, const BenchmarkSubject* peer)
{
    // A missing or empty DISPLAY skips every editor figure, ours and the peer's alike.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        std::printf("\nno X display (DISPLAY is not set): the editor figures are skipped\n");
        return;
    }
    EditorBenchmark::Case c;
    c.editors = options.editors;
    // An explicit --editor-seconds wins; parse accepts only 0.5 or more, so a negative value means
    // it was not given. Next comes 5 s with --quick, and otherwise the Case's own default.
    c.seconds = options.editorSeconds >= 0.0 ? options.editorSeconds : options.quick ? kQuickEditorSeconds : c.seconds;
    const std::optional<int> number = XServerProcess::displayNumber(display);
    // 0 when DISPLAY yields no display number or no server process is found; the header then says
    // "not found".
    const pid_t server = number ? XServerProcess::find(*number) : 0;
    std::printf("\nEditors on %s (X server %s), idled at %.0f Hz: %.0f s with none open, %.0f s idling with nothing\n"
                "changing, %.0f s with every parameter set each %.0f ms (no audio). Opening ends at the first capture "
                "of the\nscreen that shows more than the host window's black; heap is mallinfo2's uordblks + hblkhd "
                "against before the\nfirst opening, with %d instances made, %d editors then open together; "
                "reopening: median of %d; the X server's\nCPU is its threads' time in /proc/PID/task/*/schedstat\n",
                display, server ? (XServerProcess::name(server) + " " + std::to_string(server)).c_str() : "not found",
                c.idleHz, c.seconds, c.seconds, c.seconds, c.automationMillis, c.editors, c.editors, c.reopenings);
    std::fflush(stdout);
    EditorBenchmark::Result r, p;
    const bool measured = measureEditorInChild(ours, c, r);
    if (measured)
        printEditor(ours.label.c_str(), r);
    // The peer's editor is measured even when ours failed, but targets are printed only when ours
    // has figures.
    if (peer && measureEditorInChild(*peer, c, p))
        printEditor(peer->label.c_str(), p);
    if (!measured)
        return;
    std::printf("  targets: at most %.0f MB once closed: %s; at most %.0f MB each further open: %s; idling at most "
                "+%.1f%%: %s",
                kTargetClosedEditorMegabytes, verdict(r.closedMegabytes <= kTargetClosedEditorMegabytes),
                kTargetFurtherEditorMegabytes,
                c.editors > 1 ? verdict(r.furtherOpenMegabytes <= kTargetFurtherEditorMegabytes) : "not measured",
                kTargetEditorIdlePercent, verdict(r.idleCpuPercent - r.baselineCpuPercent <= kTargetEditorIdlePercent));
    // Only when the server's CPU was measured.
    if (r.automationServerPercent >= 0.0)
        std::printf("; X server at most %.2f of the process automated: %s", kTargetServerShare,
                    verdict(r.automationServerPercent <= kTargetServerShare * r.automationCpuPercent));
    std::printf("\n");
    std::fflush(stdout);
}

// An explicit --actions, 0 included, wins. Otherwise it is 20 with --quick, and
// ActionBenchmark::Case's default without.
int actionRepeats(const Options& options)
{
    if (options.actions >= 0)
        return options.actions;
    return options.quick ? kQuickActionRepeats : ActionBenchmark::Case().repeats;
}

double actionTarget(ActionBenchmark::Action action)
{
    switch (action)
    {
    case ActionBenchmark::Action::ProgramChange:
        return kTargetProgramChangeShare;
    case ActionBenchmark::Action::EveryParameter:
        return kTargetEveryParameterShare;
    case ActionBenchmark::Action::WaveChange:
        return kTargetWaveChangeShare;
    }
    // Reached only by a value outside the three enumerators. A 0 target is met only by a worst
    // share of 0.
    return 0.0;
}

void printActionFigures(const ActionBenchmark::Result& r)
{
    // Four columns of seven characters, 28 with their leading spaces, match the " %27s |" that
    // prints "none" for a peer without the action.
    std::printf(" %6.3f %6.3f %6.3f %6.3f |", r.medianOwn(), r.worstOwn(), r.medianAfter(), r.worstAfter());
}

// Each action on ours, then on the peer where it has it.
void measureActions(const Options& options, const BenchmarkSubject& ours, const BenchmarkSubject* peer)
{
    ActionBenchmark::Case c;
    c.repeats = actionRepeats(options);
    // Ours opens on its first factory program: no start patch.
    BenchmarkSubject factory = ours;
    // Cleared on a copy, so ours keeps its start patch for every other measurement.
    factory.startChunk.clear();
    std::printf("\nActions at %.0f Hz with %d-sample blocks (%.1f us), processing in real time: a fresh instance on "
                "the\nprogram it opens with, a five-note chord held, then the action; %d repeats. Shares of the "
                "block's\nduration: its own block (a program change's: the first that plays the new patch) and the "
                "worst of the\n%d blocks after it, median and worst over the repeats\n",
                c.sampleRate, c.blockSize, 1e6 * c.blockSize / c.sampleRate, c.repeats, c.blocksAfter);
    std::printf("%-24s | %-13s %-13s |", "", (ours.label + " own").c_str(), "after");
    if (peer)
        std::printf(" %-13s %-13s |", (peer->label + " own").c_str(), "after");
    std::printf("\n%-24s | %6s %6s %6s %6s |", "action", "median", "worst", "median", "worst");
    if (peer)
        std::printf(" %6s %6s %6s %6s |", "median", "worst", "median", "worst");
    std::printf(" target | worst\n");
    // Reported true only when every action's runs got the real-time priority.
    bool realTime = true;
    for (ActionBenchmark::Action action : {ActionBenchmark::Action::ProgramChange,
                                           ActionBenchmark::Action::EveryParameter,
                                           ActionBenchmark::Action::WaveChange})
    {
        const ActionBenchmark::Result r = ActionBenchmark::run(factory, action, c);
        realTime = realTime && r.realTime;
        std::printf("%-24s |", ActionBenchmark::name(action));
        printActionFigures(r);
        // A peer that lacks the action gets "none" in its columns. The target and worst columns
        // judge ours alone.
        if (peer && ActionBenchmark::applies(*peer, action))
            printActionFigures(ActionBenchmark::run(*peer, action, c));
        else if (peer)
            std::printf(" %27s |", "none");
        const double target = actionTarget(action);
        std::printf(" %6.2f | %.3f %s\n", target, r.worst(), verdict(r.worst() <= target));
        std::fflush(stdout);
    }
    std::printf("  the blocks ran %s\n", realTime ? "at a real-time priority (SCHED_FIFO), as a host's audio thread does"
                                                   : "at the normal priority: the system refused a real-time one");
}

// As with actionRepeats: an explicit --chords, 0 included, wins; otherwise 1 with --quick, and 5
// without.
int chordRepeats(const Options& options)
{
    if (options.chords >= 0)
        return options.chords;
    return options.quick ? kQuickChordRepeats : kChordRepeats;
}

// The chord of the held-chord figures and of the rests, on MIDI channel 1.
const std::vector<int> kFiveNotes = {48, 55, 60, 64, 67};
// Programs spread over the default bank: every eighth of its 128.
constexpr int kBankPrograms = 128;
// 128 / 8 gives the 16 programs 0, 8, ..., 120.
constexpr int kChordProgramStep = 8;
// The chord sizes 1 to 16 used in measureVoiceCounts.
constexpr int kMostVoiceCount = 16;
// A program's rest is measured over these seconds after its last note.
constexpr double kRestFrom = 15.0;
constexpr double kRestTo = 20.0;

// Keeps the least of the runs' figures; best below 0 holds none yet.
void keepLeast(double& best, double value)
{
    // A negative best is replaced outright, so the first run always counts: -1 then 0.30 keeps
    // 0.30, and a later 0.25 keeps 0.25.
    best = best < 0.0 ? value : std::min(best, value);
}

// Five notes on programs spread over the bank, against the peer's five,
// the peer's runs taken in turn with ours.
void measureFiveNotes(const BenchmarkSubject& ours, const BenchmarkSubject* peer, const ChordBenchmark::Case& c,
                      int repeats)
{
    // Holds one label and best CPU per sound: the 16 sampled programs, then the default patch
    // last, 17 rows in all.
    std::vector<std::pair<std::string, double>> rows;
    // The least of every peer run across all rows, since the peer plays the same sound each time.
    // With R repeats it is the best of 17 R runs.
    double peerFive = -1.0;
    // Ours names a program and gives an empty settings list. The peer always gets program -1 with
    // its patch(5) settings.
    const ChordBenchmark::Sound peerSound{-1, peer ? peer->patch(5) : std::vector<ParameterSetting>()};
    auto measureSound = [&](const std::string& label, const ChordBenchmark::Sound& sound)
    {
        double best = -1.0;
        for (int r = 0; r < repeats; ++r)
        {
            const double percent = ChordBenchmark::heldPercent(ours, sound, kFiveNotes, c);
            keepLeast(best, percent);
            // Each peer run follows one of ours, so a slow stretch of the machine falls on both.
            if (peer)
            {
                const double p = ChordBenchmark::heldPercent(*peer, peerSound, kFiveNotes, c);
                peerFive = peerFive < 0.0 ? p : std::min(peerFive, p);
            }
        }
        rows.emplace_back(label, best);
    };
    for (int program = 0; program < kBankPrograms; program += kChordProgramStep)
    {
        char label[64];
        std::snprintf(label, sizeof label, "%3d %s", program, ChordBenchmark::programName(ours, program).c_str());
        measureSound(label, ChordBenchmark::Sound{program, {}});
    }
    measureSound("    the default patch", ChordBenchmark::Sound{});
    std::vector<double> ratios;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        std::printf("  %-28.28s %6.3f%%", rows[i].first.c_str(), rows[i].second);
        // Without a peer, peerFive stays -1 and no ratio is printed.
        if (peerFive > 0.0)
        {
            std::printf("  %.3f of the peer's", rows[i].second / peerFive);
            // The median is over the factory programs.
            if (i + 1 < rows.size())
                ratios.push_back(rows[i].second / peerFive);
        }
        std::printf("\n");
    }
    if (!peer)
        return;
    std::vector<double> programs;
    // The same exclusion applies to the median CPU of the programs.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        programs.push_back(rows[i].second);
    const double median = RenderStatistics::median(ratios);
    std::printf("  %s, five notes: %.3f%%; median of the %zu programs %.3f%%, %.3f of the peer's (target at most "
                "%.2f: %s)\n",
                peer->label.c_str(), peerFive, programs.size(), RenderStatistics::median(programs), median,
                kTargetChordRatio, verdict(median <= kTargetChordRatio));
}

// 1 to 16 notes, each one voice, the peer's runs taken in turn with ours.
// The counts are measured in rounds, each round over all of them: a stretch
// in which the machine runs slow then falls on every count of one round,
// not on all runs of a few neighbouring counts.
void measureVoiceCounts(const BenchmarkSubject& ours, const BenchmarkSubject* peer, const ChordBenchmark::Case& c,
                        int repeats)
{
    // Notes 36, 39, ..., 81, three semitones apart. A chord of n voices takes the first n of them.
    std::vector<int> notes;
    for (int i = 0; i < kMostVoiceCount; ++i)
        notes.push_back(36 + 3 * i);
    // -1 marks a count with no run yet, for keepLeast.
    std::vector<double> costs(kMostVoiceCount, -1.0), peerCosts(kMostVoiceCount, -1.0);
    for (int r = 0; r < repeats; ++r)
        for (int voices = 1; voices <= kMostVoiceCount; ++voices)
        {
            const std::vector<int> chord(notes.begin(), notes.begin() + voices);
            keepLeast(costs[voices - 1],
                      ChordBenchmark::heldPercent(ours, ChordBenchmark::Sound{-1, ours.onePerNote}, chord, c));
            if (peer)
                keepLeast(peerCosts[voices - 1],
                          ChordBenchmark::heldPercent(*peer, ChordBenchmark::Sound{-1, peer->onePerNote}, chord, c));
        }
    std::printf("  %-6s | %7s | %7s %9s\n", "voices", "CPU%", "peer%", "ours/peer");
    for (int voices = 1; voices <= kMostVoiceCount; ++voices)
    {
        std::printf("  %-6d | %6.3f%% |", voices, costs[voices - 1]);
        if (peer)
            std::printf(" %6.3f%% %9.3f", peerCosts[voices - 1], costs[voices - 1] / peerCosts[voices - 1]);
        std::printf("\n");
    }
    // Each pair of counts, fewer (n+1) and more (m+1) voices, gives a rise: how much more the
    // smaller count costs than the larger. 4 voices at 0.22% against 9 at 0.20% gives 0.22 / 0.20
    // - 1 = 0.10, twice the target. Starting at 0 keeps only positive rises, so fewer and more
    // stay 1 when none exists.
    double worstRise = 0.0;
    int fewer = 1, more = 1;
    for (int n = 0; n < kMostVoiceCount; ++n)
        for (int m = n + 1; m < kMostVoiceCount; ++m)
            if (costs[n] / costs[m] - 1.0 > worstRise)
            {
                worstRise = costs[n] / costs[m] - 1.0;
                fewer = n + 1;
                more = m + 1;
            }
    if (worstRise > 0.0)
        std::printf("  most over a larger count: %d voices cost %.1f%% more than %d", fewer, 100.0 * worstRise, more);
    else
        std::printf("  no count costs more than a larger one");
    std::printf(" (target at most %.0f%%: %s)\n", 100.0 * kTargetVoiceCountRise,
                verdict(worstRise <= kTargetVoiceCountRise));
}

// Every program of the bank, long after its last note.
void measureRests(const BenchmarkSubject& ours, const BenchmarkSubject* peer, const ChordBenchmark::Case& c,
                  int repeats)
{
    // worst starts at 0 and worstProgram at program 0, so when every rest costs nothing, program 0
    // is named as the most.
    double worst = 0.0;
    int worstProgram = 0;
    bool silent = true;
    std::vector<int> over;
    for (int program = 0; program < kBankPrograms; ++program)
    {
        // Per program, CPU keeps the least over the runs and peak keeps the greatest, so a single
        // run with output marks the program as not exact zero.
        ChordBenchmark::Rest best;
        for (int r = 0; r < repeats; ++r)
        {
            const ChordBenchmark::Rest rest =
                ChordBenchmark::restAfter(ours, ChordBenchmark::Sound{program, {}}, kFiveNotes, kRestFrom, kRestTo, c);
            best.cpuPercent = r == 0 ? rest.cpuPercent : std::min(best.cpuPercent, rest.cpuPercent);
            best.peak = std::max(best.peak, rest.peak);
        }
        // Eight programs per line: a multiple of 8 opens the line with two spaces, and one ending
        // in 7 closes it. The 128 programs fill 16 lines, with a star marking output that was not
        // exact zero.
        std::printf("%s%3d %7.4f%%%s", program % 8 == 0 ? "  " : " ", program, best.cpuPercent,
                    best.peak > 0.0 ? "*" : " ");
        if (program % 8 == 7)
            std::printf("\n");
        std::fflush(stdout);
        silent = silent && best.peak == 0.0;
        // The programs over the target are listed after the verdict.
        if (best.cpuPercent > kTargetRestPercent)
            over.push_back(program);
        if (best.cpuPercent > worst)
        {
            worst = best.cpuPercent;
            worstProgram = program;
        }
    }
    std::printf("  (* output not exact zero)\n  most: %.4f%% (%d %s)", worst, worstProgram,
                ChordBenchmark::programName(ours, worstProgram).c_str());
    if (peer)
    {
        double best = -1.0;
        for (int r = 0; r < repeats; ++r)
        {
            // The peer's rest uses its same five-note sound. Only its CPU is kept; its peak is not
            // judged.
            const double p = ChordBenchmark::restAfter(*peer, ChordBenchmark::Sound{-1, peer->patch(5)}, kFiveNotes,
                                                       kRestFrom, kRestTo, c)
                                 .cpuPercent;
            keepLeast(best, p);
        }
        std::printf("; %s %.4f%%", peer->label.c_str(), best);
    }
    // Judged on ours alone: met only when no program went over the target.
    std::printf("\n  target at most %.2f%% for every program: %s", kTargetRestPercent, verdict(over.empty()));
    if (!over.empty())
    {
        std::printf(" (over:");
        for (int program : over)
            std::printf(" %d", program);
        std::printf(")");
    }
    std::printf("; output exact zero: %s\n", silent ? "yes" : "no");
}

// Runs three parts in order, each with its header flushed before it starts: the five-note chords,
// the voice counts and the rests. All use the Case's rate and block size, with --seconds of held
// chord.
void measureChords(const Options& options, const BenchmarkSubject& ours, const BenchmarkSubject* peer)
{
    ChordBenchmark::Case c;
    c.seconds = options.seconds;
    const int repeats = chordRepeats(options);
    std::printf("\nHeld chords at %.0f Hz with %d-sample blocks, offline (as fast as the instance goes), %.0f s "
                "each after %.1f s,\nbest of %d runs taken in turn with the peer's; CPU in %% of one core\n",
                c.sampleRate, c.blockSize, c.seconds, c.settleSeconds, repeats);
    std::printf("Five notes (MIDI 48 55 60 64 67) on every %dth factory program of the default bank and on the "
                "default patch;\nthe peer plays its patch of the voice figures below\n",
                kChordProgramStep);
    std::fflush(stdout);
    measureFiveNotes(ours, peer, c, repeats);
    std::printf("\n1 to %d notes, one voice each: ours the default patch at \"Poly 16\" without unison, the peer "
                "its patch;\nthe runs in rounds over all counts\n",
                kMostVoiceCount);
    std::fflush(stdout);
    measureVoiceCounts(ours, peer, c, repeats);
    std::printf("\nEach factory program's rest, %.0f-%.0f s after the five notes were released (held 1 s); the "
                "peer its patch\n",
                kRestFrom, kRestTo);
    std::fflush(stdout);
    measureRests(ours, peer, c, repeats);
    std::fflush(stdout);
}

// Ours and, when there is one, the peer, their runs taken in turn.
std::pair<VoiceBenchmark::Result, VoiceBenchmark::Result> measurePair(const BenchmarkSubject& ours,
                                                                      const BenchmarkSubject* peer,
                                                                      const VoiceBenchmark::Case& c, int repeats)
{
    // Without a peer, the second result is default-constructed; callers print it only when they
    // have a peer.
    if (peer == nullptr)
        return {VoiceBenchmark::best(ours, c, repeats), VoiceBenchmark::Result()};
    return VoiceBenchmark::bestOfBoth(ours, *peer, c, repeats);
}

// The voice counts asked for at 48 kHz; false when 128 was not among them.
bool measureHeldVoices(const Options& options, const BenchmarkSubject& ours, const BenchmarkSubject* peer,
                       VoiceBenchmark::Result& ours128, VoiceBenchmark::Result& peer128)
{
    // Rows follow --voices in its order, duplicates included. A later 128 in the list overwrites
    // the figures of an earlier one.
    const bool withPeer = peer != nullptr;
    VoiceBenchmark::Case mainCase;
    mainCase.seconds = options.seconds;
    mainCase.silenceSeconds = options.silence;
    mainCase.blockSize = options.block;
    bool measured128 = false;
    std::printf("\n%.0f Hz, %d-sample blocks, budget %.1f us\n", mainCase.sampleRate, mainCase.blockSize,
                1e6 * mainCase.blockSize / mainCase.sampleRate);
    std::printf("%-6s | %-5s %6s %8s %8s %8s %8s %6s |", "voices", "notes", "CPU%", "ns/v/smp", "median", "p99",
                "max", "max/bu");
    if (withPeer)
        std::printf(" %-5s %6s %8s %8s %8s %8s | %s", "notes", "peer%", "ns/v/smp", "median", "p99", "max",
                    "ours/peer");
    std::printf("\n");
    // The patches are printed once, after the first row above one voice.
    bool printedPatch = false;
    for (int voices : options.voices)
    {
        VoiceBenchmark::Case c = mainCase;
        c.voices = voices;
        const auto [r, p] = measurePair(ours, peer, c, options.repeats);
        // max/bu is the worst block as a percent of the budget. 64 samples at 48000 Hz give 1e6 ×
        // 64 / 48000 = 1333.3 us, so a 400 us worst block prints 30.0%.
        std::printf("%-6d | %-5d %6.2f %8.1f %8.1f %8.1f %8.1f %5.1f%% |", voices, r.notes, r.cpuPercent,
                    r.nsPerVoiceSample, r.medianBlockUs, r.p99BlockUs, r.maxBlockUs,
                    100.0 * r.maxBlockUs / r.blockBudgetUs);
        if (withPeer)
        {
            std::printf(" %-5d %6.2f %8.1f %8.1f %8.1f %8.1f | %.3f", p.notes, p.cpuPercent, p.nsPerVoiceSample,
                        p.medianBlockUs, p.p99BlockUs, p.maxBlockUs, r.cpuPercent / p.cpuPercent);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (voices == 128)
        {
            ours128 = r;
            peer128 = p;
            measured128 = true;
        }
        if (!printedPatch && voices > 1)
        {
            printPatch(("  " + ours.label).c_str(), r.patch);
            if (withPeer)
                printPatch(("  " + peer->label).c_str(), p.patch);
            printedPatch = true;
        }
    }
    return measured128;
}

// Five fixed pairs of rate and block size, each with --seconds of held notes, showing only CPU for
// the peer. measure skips this with --quick.
void measureOtherRates(const Options& options, const BenchmarkSubject& ours, const BenchmarkSubject* peer)
{
    const bool withPeer = peer != nullptr;
    std::printf("\n128 voices at other rates and block sizes\n");
    std::printf("%-6s %-5s | %6s %8s %8s %8s %8s %6s |", "rate", "block", "CPU%", "ns/v/smp", "median", "p99",
                "max", "max/bu");
    if (withPeer)
        std::printf(" %6s | %s", "peer%", "ours/peer");
    std::printf("\n");
    const VoiceBenchmark::Case others[] = {{44100.0, 64, 128, options.seconds, 0.0},
                                           {96000.0, 64, 128, options.seconds, 0.0},
                                           {48000.0, 32, 128, options.seconds, 0.0},
                                           {48000.0, 100, 128, options.seconds, 0.0},
                                           {48000.0, 512, 128, options.seconds, 0.0}};
    for (const VoiceBenchmark::Case& c : others)
    {
        const auto [r, p] = measurePair(ours, peer, c, options.repeats);
        std::printf("%-6.0f %-5d | %6.2f %8.1f %8.1f %8.1f %8.1f %5.1f%% |", c.sampleRate, c.blockSize,
                    r.cpuPercent, r.nsPerVoiceSample, r.medianBlockUs, r.p99BlockUs, r.maxBlockUs,
                    100.0 * r.maxBlockUs / r.blockBudgetUs);
        if (withPeer)
        {
            std::printf(" %6.2f | %.3f", p.cpuPercent, r.cpuPercent / p.cpuPercent);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// Judges ours' 128-voice figures. Both worst-block tests are strict: each must stay under half the
// budget.
void printTargets(const Options& options, const VoiceBenchmark::Result& ours128,
                  const VoiceBenchmark::Result* peer128)
{
    const bool withPeer = peer128 != nullptr;
    std::printf("\nTargets, 128 voices at 48 kHz with 64-sample blocks\n");
    std::printf("  CPU %.2f%% of one core, target at most %.0f%%: %s\n", ours128.cpuPercent, kTargetPercent,
                verdict(ours128.cpuPercent <= kTargetPercent));
    if (withPeer)
        std::printf("  CPU %.3f of the peer's, target at most %.2f: %s\n", ours128.cpuPercent / peer128->cpuPercent,
                    kTargetPeerRatio, verdict(ours128.cpuPercent <= kTargetPeerRatio * peer128->cpuPercent));
    std::printf("  worst block %.1f us = %.1f%% of the budget (block %d), target under %.0f%%: %s\n",
                ours128.maxBlockUs, 100.0 * ours128.maxBlockUs / ours128.blockBudgetUs, ours128.maxBlockIndex,
                100.0 * kTargetBlockShare, verdict(ours128.maxBlockUs < kTargetBlockShare * ours128.blockBudgetUs));
    std::printf("  worst block of the wave change's table rebuild %.1f us = %.1f%% of the budget: %s\n",
                ours128.waveChangeMaxUs, 100.0 * ours128.waveChangeMaxUs / ours128.blockBudgetUs,
                verdict(ours128.waveChangeMaxUs < kTargetBlockShare * ours128.blockBudgetUs));
    // With --silence 0 there is no silence line.
    if (options.silence <= 0.0)
        return;
    // The two times are kReleaseSeconds and half of --silence after it; with the default 10 that
    // is kReleaseSeconds + 5.
    std::printf("  silence after release (%.0f s and %.0f s later): CPU %.3f%% then %.3f%%, peak %.2g",
                VoiceBenchmark::kReleaseSeconds, VoiceBenchmark::kReleaseSeconds + 0.5 * options.silence,
                ours128.silenceCpuPercent, ours128.lateSilenceCpuPercent, ours128.silencePeak);
    if (withPeer)
        std::printf("; peer %.3f%% then %.3f%%", peer128->silenceCpuPercent, peer128->lateSilenceCpuPercent);
    std::printf("\n");
}

// Prints the setup lines, then runs the measurements in a fixed order: instances, editors,
// actions, chords, held voices, other rates, targets. The -only flags cut this order short.
// Figures are filled only at the end.
int measure(const Options& options, Figures& figures)
{
    // Made first, so that both plug-ins load with the temporary home; it is removed when measure
    // returns or throws.
    BenchmarkHome home;
    const BenchmarkSubject ours = BenchmarkSubject::zentrova(options.plugin);
    // The peer is shown only when it is not "none" and its file exists at peerFile's path.
    const bool withPeer = options.peer != "none" && std::filesystem::exists(peerFile(options.peer));
    const BenchmarkSubject peer = BenchmarkSubject::peer(options.peer);
    if (options.peer != "none" && !withPeer)
        std::printf("peer %s not found: measuring %s alone\n", options.peer.c_str(), ours.label.c_str());

    std::printf("%s (%s)%s%s\n", ours.label.c_str(), ours.path.c_str(), withPeer ? " against " : "",
                withPeer ? (peer.label + " (" + peer.path + ")").c_str() : "");
    std::printf("%.0f s of held notes per run, best of %d runs; CPU is the thread's CPU time per second of audio\n"
                "(%% of one core); block times are wall-clock, against the block's duration (its budget).\n",
                options.seconds, options.repeats);
    std::printf("vector path %s (processor: %s)\n", SystemInfo::simdPathName(SystemInfo::processPath()),
                SystemInfo::simdPathName(SystemInfo::processorPath()));

    const BenchmarkSubject* const peerShown = withPeer ? &peer : nullptr;
    // The -only flags return early. chordsOnly runs the chords alone. editorOnly skips the
    // instances and everything after the editors. actionsOnly skips the instances, the editors and
    // everything after the actions.
    if (options.chordsOnly)
    {
        measureChords(options, ours, peerShown);
        return 0;
    }
    if (options.instances > 0 && !options.editorOnly && !options.actionsOnly)
        measureInstances(options, ours, peerShown);
    if (options.editors > 0 && !options.actionsOnly)
        measureEditors(options, ours, peerShown);
    if (options.editorOnly)
        return 0;
    if (actionRepeats(options) > 0)
        measureActions(options, ours, peerShown);
    if (options.actionsOnly)
        return 0;
    if (chordRepeats(options) > 0)
        measureChords(options, ours, peerShown);

    // The figures stay at -1 unless 128 was among --voices.
    VoiceBenchmark::Result ours128, peer128;
    const bool measured128 = measureHeldVoices(options, ours, peerShown, ours128, peer128);
    if (!options.quick)
        measureOtherRates(options, ours, peerShown);
    if (!measured128)
        return 0;
    figures.ours = ours128.cpuPercent;
    // -1 when there is no peer, which the per-path summary skips.
    figures.peer = withPeer ? peer128.cpuPercent : -1.0;
    printTargets(options, ours128, withPeer ? &peer128 : nullptr);
    // Failures leave by exception, so every return gives 0.
    return 0;
}

// A path in a child process, since the plug-in reads ZENTROVA_SIMD once per
// process; its figures come back through a pipe.
int measureOnPath(const Options& options, SimdPath path, Figures& figures)
{
    // The child sets ZENTROVA_SIMD only in its own environment, so the next path's child starts
    // from the parent's. Exceptions are caught inside so that none unwinds into the parent's
    // copied code.
    const int status = runInChild(figures, [&](Figures& result) {
        setenv("ZENTROVA_SIMD", SystemInfo::simdPathName(path), 1);
        try
        {
            return measure(options, result);
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "zentrova-bench: %s\n", error.what());
            return 1;
        }
    });
    // A child that gave no full result, or was ended by a signal, counts as status 1.
    return status < 0 ? 1 : status;
}

// Why the plug-in cannot be measured (empty when it opens as a plug-in). It
// is opened in a process of its own, so that the measurements still meet it
// for the first time.
std::string openFailure(const std::string& path)
{
    // A fixed array, so the message can cross the pipe as raw bytes. failure{} zeroes it, so text
    // stays empty when the child sent nothing.
    struct Failure
    {
        char text[1024];
    } failure{};
    const int status = runInChild(failure, [&](Failure& result) {
        try
        {
            // The temporary home is made in the child too, so loading writes no settings into the
            // real home. The home and the plug-in are destroyed on return, in reverse order.
            BenchmarkHome home;
            HostedPlugin plugin(path, HostSettings{});
            return 0;
        }
        catch (const std::exception& error)
        {
            // snprintf cuts longer messages to 1023 characters plus the terminator.
            std::snprintf(result.text, sizeof result.text, "%s", error.what());
            return 1;
        }
    });
    if (status == 0)
        return std::string();
    // A nonzero status with empty text means the child died or wrote no result.
    return failure.text[0] != '\0' ? failure.text : "cannot load " + path + ": its process ended abnormally";
}

// Checks a named peer's file, then opens each plug-in in a throwaway child so that load failures
// show at once. It then measures once in this process, or once per --simd path in children, and
// summarises the 128-voice CPU per path.
int run(const Options& given)
{
    settleSimdSetting();
    // A copy, since an unusable default peer is switched to "none" below.
    Options options = given;
    if (options.peerNamed && options.peer != "none")
    {
        std::error_code error;
        // The error_code overload reports a missing file as a not-found status instead of
        // throwing, so exists answers false.
        const std::filesystem::file_status status = std::filesystem::status(peerFile(options.peer), error);
        if (!std::filesystem::exists(status))
            throw std::runtime_error("the peer " + options.peer + ": no such file");
        if (std::filesystem::is_directory(status))
            throw std::runtime_error("the peer " + options.peer + " is a folder");
    }
    // Both are opened before anything is measured: a file that is no
    // plug-in is said at once, not after a run of the other.
    const std::string ours = openFailure(options.plugin);
    if (!ours.empty())
        throw std::runtime_error(ours);
    // An unnamed peer that is absent is skipped here, and again in measure.
    if (options.peer != "none" && std::filesystem::exists(peerFile(options.peer)))
    {
        const std::string peer = openFailure(peerFile(options.peer));
        // A named peer that fails to open stops the run; the default peer is measured without
        // instead.
        if (!peer.empty() && options.peerNamed)
            throw std::runtime_error("the peer: " + peer);
        if (!peer.empty())
        {
            std::printf("peer %s does not open (%s): measuring alone\n", options.peer.c_str(), peer.c_str());
            options.peer = "none";
        }
    }
    Figures figures;
    // Without --simd everything runs in this process, on whatever path the environment or the
    // processor gives.
    if (options.simd.empty())
        return measure(options, figures);
    int result = 0;
    std::vector<std::pair<SimdPath, Figures>> measured;
    for (SimdPath path : options.simd)
    {
        // The enumerators are compared as integers, so a path above the processor's is skipped
        // with a note.
        if (static_cast<int>(path) > static_cast<int>(SystemInfo::processorPath()))
        {
            std::printf("\n== %s: not measured, this processor runs %s at most\n", SystemInfo::simdPathName(path),
                        SystemInfo::simdPathName(SystemInfo::processorPath()));
            continue;
        }
        std::printf("\n== ZENTROVA_SIMD=%s\n", SystemInfo::simdPathName(path));
        Figures f;
        // The exit status is the worst one over the paths.
        result = std::max(result, measureOnPath(options, path, f));
        measured.emplace_back(path, f);
    }
    // The summary needs the first path's 128-voice figure. A later path without one prints -1.00.
    if (measured.empty() || measured.front().second.ours < 0.0)
        return result;
    std::printf("\n128 voices at 48 kHz with %d-sample blocks, per vector path\n", options.block);
    for (const auto& [path, f] : measured)
    {
        std::printf("  %-7s CPU %6.2f%%", SystemInfo::simdPathName(path), f.ours);
        // The peer column is printed only for a positive peer figure.
        if (f.peer > 0.0)
            std::printf(", peer %6.2f%%, ours/peer %.3f (target at most %.2f: %s)", f.peer, f.ours / f.peer,
                        kTargetPeerRatio, verdict(f.ours <= kTargetPeerRatio * f.peer));
        std::printf("\n");
    }
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    return runCommandLine<Options>("zentrova-bench", argc, argv, parse, usage, run);
}
