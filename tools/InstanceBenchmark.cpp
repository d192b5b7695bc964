/*
 * Measures the cost of each added plug-in instance and the processor time spent after a note's
 * release. run opens the requested instances one after another, keeping all of them loaded. For
 * each it records the growth in resident memory, the minor page faults, and the wall time to
 * construct, resume and render one block. A separate instance then plays patch 1's first note so
 * its thread's processor time can be timed over a stretch of the tail.
 */
#include "tools/InstanceBenchmark.h"

#include "tools/BenchmarkBlocks.h"
#include "tools/HostedPlugin.h"
#include "tools/RenderStatistics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // The second field of statm is resident pages. For example, 25600 pages at 4096 bytes each
    // gives 100 MB.
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The count is cumulative for the process, so callers subtract a reading taken before.
    return static_cast<double>(usage.ru_minflt);
}
} // namespace

InstanceBenchmark::Result InstanceBenchmark::run(const BenchmarkSubject& subject, const Case& benchmarkCase)
{
    const HostSettings settings = BenchmarkBlocks::settings(benchmarkCase.sampleRate, benchmarkCase.blockSize);
    Result result;

    std::vector<double> megabytes, milliseconds, faults;
    {
        // Earlier instances stay loaded, so each delta is measured on top of them. All of them are
        // destroyed at the end of this block, before the silence measurement.
        std::vector<std::unique_ptr<HostedPlugin>> project;
        for (int i = 0; i < benchmarkCase.instances; ++i)
        {
            const double before = residentMegabytes();
            const double faultsBefore = minorFaults();
            const auto start = std::chrono::steady_clock::now();
            project.push_back(std::make_unique<HostedPlugin>(subject.path, settings));
            project.back()->resume();
            BenchmarkBlocks(*project.back()).block();
            const auto end = std::chrono::steady_clock::now();
            faults.push_back(minorFaults() - faultsBefore);
            megabytes.push_back(residentMegabytes() - before);
            milliseconds.push_back(1e3 * std::chrono::duration<double>(end - start).count());
        }
    }
    // The first instance also pays one-time costs, so it is kept apart; the medians cover the
    // rest.
    result.firstMegabytes = megabytes.front();
    result.firstOpenMilliseconds = milliseconds.front();
    result.megabytesPerInstance = RenderStatistics::median(std::vector<double>(megabytes.begin() + 1, megabytes.end()));
    result.openMilliseconds = RenderStatistics::median(std::vector<double>(milliseconds.begin() + 1, milliseconds.end()));
    result.faultsPerInstance = RenderStatistics::median(std::vector<double>(faults.begin() + 1, faults.end()));

    // One note of the demanding patch, with its chorus and echo.
    HostedPlugin plugin(subject.path, settings);
    applyPatch(plugin, subject, 1);
    plugin.resume();
    plugin.setPlaying(true);
    BenchmarkBlocks blocks(plugin);
    const BenchmarkNote note = subject.notes(1).front();
    blocks.note(note.channel, note.note, true);
    blocks.seconds(1.0);
    blocks.note(note.channel, note.note, false);
    // Renders the audio up to silenceFrom untimed, so that only the chosen stretch of the tail is
    // measured.
    blocks.seconds(benchmarkCase.silenceFrom);
    const double start = BenchmarkBlocks::threadCpuSeconds();
    blocks.seconds(benchmarkCase.silenceTo - benchmarkCase.silenceFrom, &result.silencePeak);
    // Processor seconds per second of audio, as a percentage. For example, 0.05 s of CPU over a 5
    // s stretch gives 1%.
    result.silenceCpuPercent =
        100.0 * (BenchmarkBlocks::threadCpuSeconds() - start) / (benchmarkCase.silenceTo - benchmarkCase.silenceFrom);
    plugin.setPlaying(false);
    return result;
}
