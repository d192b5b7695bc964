/*
 * Times a hosted plug-in while it holds a set of notes. run builds a fresh instance with the
 * case's rate and block size and applies the patch. It then warms the instance up at real-time
 * pace, renders the held notes with a wave change applied halfway, and, when asked, releases the
 * notes and measures CPU use in silence. BlockDriver owns the buffers and queues note events for
 * the next block only. best and bestOfBoth repeat runs and keep the best of each figure, where
 * best means the lowest for every timing and CPU figure.
 */
#include "tools/VoiceBenchmark.h"

#include "tools/BenchmarkBlocks.h"
#include "tools/HostedPlugin.h"
#include "tools/RenderStatistics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <thread>

namespace
{
// Lets the patch's own events reach the engine and its wave tables finish
// building before anything is measured.
constexpr double kWarmUpSeconds = 0.5;
// The wave tables are rebuilt one step per block, a few dozen steps at most.
constexpr double kWaveChangeSeconds = 0.25;
constexpr unsigned char kVelocity = 100;

// Output and input buffers of one block, and the events due in it.
class BlockDriver
{
public:
    // At least two output buffers are made. A plug-in with no inputs gets one null input pointer,
    // so the pointer array is never empty.
    BlockDriver(HostedPlugin& plugin)
        : m_plugin(plugin), m_blockSize(plugin.settings().blockSize),
          m_inputBuffers(std::max(0, plugin.effect()->numInputs), std::vector<float>(m_blockSize, 0.0f)),
          m_outputBuffers(std::max(2, plugin.effect()->numOutputs), std::vector<float>(m_blockSize, 0.0f))
    {
        for (auto& buffer : m_inputBuffers)
            m_inputs.push_back(buffer.data());
        if (m_inputs.empty())
            m_inputs.push_back(nullptr);
        for (auto& buffer : m_outputBuffers)
            m_outputs.push_back(buffer.data());
    }

    // The channel is masked to four bits and the note to seven. Note-ons use kVelocity and
    // note-offs 64. Events wait until the next block call.
    void noteEvents(const std::vector<BenchmarkNote>& notes, bool on)
    {
        for (const BenchmarkNote& note : notes)
        {
            VstMidiEvent event{};
            event.type = kVstMidiType;
            event.byteSize = sizeof(VstMidiEvent);
            event.midiData[0] = static_cast<char>((on ? 0x90 : 0x80) | (note.channel & 15));
            event.midiData[1] = static_cast<char>(note.note & 127);
            event.midiData[2] = static_cast<char>(on ? kVelocity : 64);
            m_events.push_back(event);
        }
    }

    // Renders one block and returns its wall-clock time in seconds.
    double block(int frames)
    {
        for (auto& buffer : m_outputBuffers)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        const auto before = std::chrono::steady_clock::now();
        m_plugin.processBlock(m_events, m_inputs.data(), m_outputs.data(), frames);
        const auto after = std::chrono::steady_clock::now();
        // Cleared after processing, so each queued event is sent in exactly one block.
        m_events.clear();
        return std::chrono::duration<double>(after - before).count();
    }

    // Read over the first two outputs and only the frames just rendered.
    double peak(int frames) const
    {
        double result = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                result = std::max(result, std::fabs(static_cast<double>(m_outputBuffers[c][i])));
        return result;
    }

    double energy(int frames) const
    {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                sum += static_cast<double>(m_outputBuffers[c][i]) * m_outputBuffers[c][i];
        return sum;
    }

private:
    HostedPlugin& m_plugin;
    int m_blockSize;
    std::vector<std::vector<float>> m_inputBuffers;
    std::vector<std::vector<float>> m_outputBuffers;
    std::vector<float*> m_inputs;
    std::vector<float*> m_outputs;
    std::vector<VstMidiEvent> m_events;
};

long long framesOf(double seconds, double rate)
{
    return static_cast<long long>(std::llround(seconds * rate));
}

// Renders frames in blocks of blockSize, the last one shorter where it must.
template <class PerBlock>
void render(long long frames, int blockSize, PerBlock&& perBlock)
{
    // done counts frames already rendered: 1000 frames in blocks of 256 call perBlock with 256,
    // 256, 256 and 232.
    for (long long done = 0; done < frames; done += blockSize)
        perBlock(done, static_cast<int>(std::min<long long>(blockSize, frames - done)));
}

// At the audio's own pace, as in a host: what the instance leaves to its
// other threads once resumed gets the time it would have there.
void warmUp(BlockDriver& driver, int blockSize, double rate)
{
    const auto start = std::chrono::steady_clock::now();
    render(framesOf(kWarmUpSeconds, rate), blockSize, [&](long long done, int n) {
        driver.block(n);
        // Waits until the rendered audio's length has passed since start: after 4800 frames at
        // 48000 Hz, until 0.1 s. If rendering falls behind, sleep_until returns at once.
        std::this_thread::sleep_until(start + std::chrono::duration<double>((done + n) / rate));
    });
}

// The held notes, with the wave change halfway: the CPU and block figures.
void playHeld(HostedPlugin& plugin, BlockDriver& driver, const BenchmarkSubject& subject,
              const std::vector<BenchmarkNote>& notes, const VoiceBenchmark::Case& benchmarkCase,
              VoiceBenchmark::Result& result)
{
    const double rate = benchmarkCase.sampleRate;
    const long long heldFrames = framesOf(benchmarkCase.seconds, rate);
    // Blocks starting in the 0.25 s after the change count toward waveChangeMaxUs.
    const long long changeAt = heldFrames / 2;
    const long long changeEnd = changeAt + framesOf(kWaveChangeSeconds, rate);
    // heldRms covers the last second. A held span under one second makes lastSecond negative, so
    // every block counts.
    const long long lastSecond = heldFrames - framesOf(1.0, rate);
    RenderStatistics statistics(rate);
    double heldEnergy = 0.0;
    long long heldEnergyFrames = 0;
    bool changed = false;
    int blockIndex = 0;
    driver.noteEvents(notes, true);
    // CPU use is thread CPU time, while block durations are wall-clock time.
    const double heldStart = BenchmarkBlocks::threadCpuSeconds();
    render(heldFrames, benchmarkCase.blockSize, [&](long long done, int n) {
        // The wave change is applied between blocks, before the first block starting at or after
        // changeAt.
        if (!changed && done >= changeAt)
        {
            applySettings(plugin, subject.waveChange);
            changed = true;
        }
        const double seconds = driver.block(n);
        statistics.addBlock(seconds, n);
        if (seconds * 1e6 > result.maxBlockUs)
        {
            result.maxBlockUs = seconds * 1e6;
            result.maxBlockIndex = blockIndex;
        }
        if (done >= changeAt && done < changeEnd)
            result.waveChangeMaxUs = std::max(result.waveChangeMaxUs, seconds * 1e6);
        if (done >= lastSecond)
        {
            heldEnergy += driver.energy(n);
            heldEnergyFrames += n;
        }
        ++blockIndex;
    });
    const double heldCpu = BenchmarkBlocks::threadCpuSeconds() - heldStart;
    // Thread CPU seconds over audio seconds: 0.2 s of CPU for 10 s of audio gives 2%.
    result.cpuPercent = 100.0 * heldCpu / statistics.audioSeconds();
    // Divided per voice and per frame, not per channel.
    result.nsPerVoiceSample = 1e9 * heldCpu / (static_cast<double>(benchmarkCase.voices) * heldFrames);
    result.medianBlockUs = statistics.blockMicroseconds(50);
    result.p99BlockUs = statistics.blockMicroseconds(99);
    // Divided by two channels, matching energy's sum over both.
    result.heldRms = heldEnergyFrames > 0 ? std::sqrt(heldEnergy / (2.0 * heldEnergyFrames)) : 0.0;
}

// After the release tails, the silence's two halves.
void measureSilence(BlockDriver& driver, const std::vector<BenchmarkNote>& notes,
                    const VoiceBenchmark::Case& benchmarkCase, VoiceBenchmark::Result& result)
{
    const double rate = benchmarkCase.sampleRate;
    // The note-offs go out with the first release block.
    driver.noteEvents(notes, false);
    render(framesOf(VoiceBenchmark::kReleaseSeconds, rate), benchmarkCase.blockSize,
           [&](long long, int n) { driver.block(n); });
    const double half = 0.5 * benchmarkCase.silenceSeconds;
    // The first and second halves of the silence get their own CPU figures. silencePeak spans both
    // halves.
    for (double* percent : {&result.silenceCpuPercent, &result.lateSilenceCpuPercent})
    {
        const double start = BenchmarkBlocks::threadCpuSeconds();
        render(framesOf(half, rate), benchmarkCase.blockSize, [&](long long, int n) {
            driver.block(n);
            result.silencePeak = std::max(result.silencePeak, driver.peak(n));
        });
        *percent = 100.0 * (BenchmarkBlocks::threadCpuSeconds() - start) / half;
    }
}
} // namespace

VoiceBenchmark::Result VoiceBenchmark::run(const BenchmarkSubject& subject, const Case& benchmarkCase)
{
    // Each run builds a new instance, so no state carries over between repeats.
    HostedPlugin plugin(subject.path, BenchmarkBlocks::settings(benchmarkCase.sampleRate, benchmarkCase.blockSize));
    Result result;
    result.patch = applyPatch(plugin, subject, benchmarkCase.voices);
    const std::vector<BenchmarkNote> notes = subject.notes(benchmarkCase.voices);
    result.notes = static_cast<int>(notes.size());
    result.blockBudgetUs = 1e6 * benchmarkCase.blockSize / benchmarkCase.sampleRate;

    plugin.resume();
    plugin.setPlaying(true);
    BlockDriver driver(plugin);
    warmUp(driver, benchmarkCase.blockSize, benchmarkCase.sampleRate);
    playHeld(plugin, driver, subject, notes, benchmarkCase, result);
    // Without silence time, the silence fields keep the Result defaults.
    if (benchmarkCase.silenceSeconds > 0.0)
        measureSilence(driver, notes, benchmarkCase, result);
    plugin.setPlaying(false);
    return result;
}

namespace
{
// Figure by figure, the better of the two.
void keepBest(VoiceBenchmark::Result& best, const VoiceBenchmark::Result& next)
{
    // cpuPercent and nsPerVoiceSample are taken together from the same run, as are maxBlockUs and
    // its index.
    if (next.cpuPercent < best.cpuPercent)
    {
        best.cpuPercent = next.cpuPercent;
        best.nsPerVoiceSample = next.nsPerVoiceSample;
    }
    best.medianBlockUs = std::min(best.medianBlockUs, next.medianBlockUs);
    best.p99BlockUs = std::min(best.p99BlockUs, next.p99BlockUs);
    if (next.maxBlockUs < best.maxBlockUs)
    {
        best.maxBlockUs = next.maxBlockUs;
        best.maxBlockIndex = next.maxBlockIndex;
    }
    best.waveChangeMaxUs = std::min(best.waveChangeMaxUs, next.waveChangeMaxUs);
    // A negative silence figure in the next run leaves the kept silence figures unchanged.
    if (next.silenceCpuPercent >= 0.0)
    {
        best.silenceCpuPercent = std::min(best.silenceCpuPercent, next.silenceCpuPercent);
        best.lateSilenceCpuPercent = std::min(best.lateSilenceCpuPercent, next.lateSilenceCpuPercent);
    }
}
} // namespace

VoiceBenchmark::Result VoiceBenchmark::best(const BenchmarkSubject& subject, const Case& benchmarkCase, int repeats)
{
    Result best = run(subject, benchmarkCase);
    for (int r = 1; r < repeats; ++r)
        keepBest(best, run(subject, benchmarkCase));
    return best;
}

std::pair<VoiceBenchmark::Result, VoiceBenchmark::Result> VoiceBenchmark::bestOfBoth(const BenchmarkSubject& first,
                                                                                   const BenchmarkSubject& second,
                                                                                   const Case& benchmarkCase,
                                                                                   int repeats)
{
    // The two subjects' runs alternate, so a change in machine load over time falls on both alike.
    std::pair<Result, Result> best{run(first, benchmarkCase), run(second, benchmarkCase)};
    for (int r = 1; r < repeats; ++r)
    {
        keepBest(best.first, run(first, benchmarkCase));
        keepBest(best.second, run(second, benchmarkCase));
    }
    return best;
}
