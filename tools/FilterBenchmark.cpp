// Times one dual filter per engine sample, portable against four-lane, and
// prints how many times faster the four-lane variant is. The bank's figures
// are the ones that count: it hands the four-lane variant several pairs per
// loop. A pair on its own is bound by the latency of one long chain of
// dependent operations per pass and gains less.
#include "dsp/DualFilterSse.h"
#include "dsp/DualFilterStandard.h"
#include "dsp/FilterBank.h"
#include "dsp/FilterConstants.h"
#include "dsp/FilterTables.h"
#include "dsp/VoiceBuffers.h"
#include "simd/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Index i names filter mode i in every registered benchmark name, and the static_assert keeps this
// list the same length as kFilterModeCount.
const char* const modeNames[] = {"Lp4Pole", "Bp4Pole", "Hp4Pole", "LpLp", "BpBp", "HpHp", "LpBp", "LpHp", "BpHp"};
static_assert(std::size(modeNames) == kFilterModeCount, "a name for each filter mode");
// Both the lone filter and the bank get one control word per tick, so a pass covers kTicks frames
// and kSamples is the length of every audio buffer.
constexpr int kTicks = 16;
constexpr int kSamples = kTicks * kFrameSamples;
constexpr float kHostRate = 44100.0f;

// A sawtooth per voice at its own pitch, and cutoffs that move every frame.
void fillInput(float* buffer, int samples, int voice)
{
    // The step runs from 0.003 per sample for voice 0 to 0.0142 for voice 16, and the start phase
    // from 0 to 0.6, so neighbouring voices differ; the wave is centred on zero and stays within
    // -0.4 to 0.4.
    const float step = 0.003f + 0.0007f * static_cast<float>(voice % 17);
    float phase = 0.1f * static_cast<float>(voice % 7);
    for (int i = 0; i < samples; ++i)
    {
        buffer[i] = 0.8f * (phase - 0.5f);
        phase += step;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
}

// Packs four bytes: a cutoff that moves with the frame and stays in 60 to 229, a damping in 40 to
// 159 that depends only on the voice, the cutoff plus 20, and the damping again. For example,
// frame 2 and voice 1 give cutoff 60 + 51 % 170 = 111, damping 53 and a second cutoff of 131, so
// every field fits its byte.
std::uint32_t wordAt(int frame, int voice)
{
    const std::uint32_t cutoff = static_cast<std::uint32_t>(60 + (frame * 11 + voice * 29) % 170);
    const std::uint32_t damping = static_cast<std::uint32_t>(40 + (voice * 13) % 120);
    return cutoff | damping << 8 | (cutoff + 20) << 16 | damping << 24;
}

template <class Filter>
void dualFilter(benchmark::State& state, int mode)
{
    // The filter is handed a pointer to this table, so the vector has to stay alive until the
    // timed loop ends.
    std::vector<float> coefficients(256);
    makeCutoffCoefficients(coefficients.data(), kHostRate);
    // Both variants are driven through the same DualFilter pointer, so the timed loop is the same
    // code for each template argument.
    std::unique_ptr<DualFilter> filter(new Filter);
    filter->setCoefficientTable(coefficients.data());
    std::vector<float> in0(kSamples), in1(kSamples), out0(kSamples), out1(kSamples);
    fillInput(in0.data(), kSamples, 0);
    fillInput(in1.data(), kSamples, 1);
    std::vector<std::uint32_t> words0(kTicks), words1(kTicks);
    for (int k = 0; k < kTicks; ++k)
    {
        words0[k] = wordAt(k, 0);
        words1[k] = wordAt(k, 1);
    }
    float* buffers[4] = {in0.data(), out0.data(), in1.data(), out1.data()};
    const std::uint32_t* streams[2] = {words0.data(), words1.data()};
    // Each pass filters the same input again; DoNotOptimize and ClobberMemory keep the compiler
    // from dropping the writes to the outputs.
    for (auto _ : state)
    {
        filter->process(buffers, streams, 3, 0, 0, kSamples, mode);
        benchmark::DoNotOptimize(out0.data());
        benchmark::DoNotOptimize(out1.data());
        benchmark::ClobberMemory();
    }
    // One item: one engine sample through one dual filter (both slots).
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// The portable bank, or the four-lane one with its groups on the path's vectors.
void filterBank(benchmark::State& state, bool portable, SimdPath path, int mode)
{
    // The forced settings are in effect only while the bank is constructed, so that is when the
    // variant gets chosen; clearing them straight afterwards leaves everything else on the
    // detected path.
    SystemInfo::forcePortable(portable);
    SystemInfo::forceSimdPath(path);
    FilterBank bank;
    SystemInfo::forcePortable(false);
    SystemInfo::forceSimdPath(std::nullopt);
    bank.setSampleRate(kHostRate);
    bank.setBlockSize(kTicks);
    // Each voice gets kSamples plus one frame of floats, and its mixer output starts one frame in,
    // so kFrameSamples floats before every output still lie inside the vector.
    std::vector<float> mixer(FilterBank::kVoices * (kSamples + kFrameSamples));
    std::vector<VoiceBuffers> records(FilterBank::kVoices);
    for (int v = 0; v < FilterBank::kVoices; ++v)
    {
        records[v].mixerOutput = mixer.data() + v * (kSamples + kFrameSamples) + kFrameSamples;
        fillInput(records[v].mixerOutput, kSamples, v);
    }
    bank.assignVoiceBuffers(records.data());
    for (int v = 0; v < FilterBank::kVoices; ++v)
        for (int k = 0; k < kTicks; ++k)
            records[v].filterParameters[k] = wordAt(k, v);
    // Every bit of both words is set, so every voice is rendered on each pass.
    const std::uint64_t renderMask[2] = {~std::uint64_t(0), ~std::uint64_t(0)};
    bank.setFilterType(mode, 0);
    for (auto _ : state)
    {
        // The segment list is rebuilt before each process call and closed at kTicks, so every pass
        // renders the same whole block.
        bank.resetSegmentList();
        bank.closeSegmentList(kTicks);
        bank.process(renderMask, 0, kSamples);
        benchmark::ClobberMemory();
    }
    // The count is per pair, so that the time per item can be compared directly with one dual
    // filter's time per item.
    state.SetItemsProcessed(state.iterations() * kSamples * FilterBank::kPairs);
}

// Collects the time per item of every run, to compare the variants at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    // The console still prints every run. Only iteration runs are kept, not aggregates, and a
    // later run with the same name replaces the earlier one. Both variants of a name do the same
    // work per iteration, so the ratio of these times equals the ratio of their times per item.
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (run.run_type == Run::RT_Iteration)
                m_seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    void printRatios() const
    {
        std::printf("\nfour-lane speed-up (portable time / four-lane time):\n");
        // 1e30 marks that no pair has been found yet; the summary lines below print only once a
        // ratio has lowered it.
        double worstPair = 1e30;
        double worstBank = 1e30;
        for (const auto& entry : m_seconds)
        {
            const std::string& name = entry.first;
            // Each four-lane run is paired with the portable run of the same name by replacing the
            // five characters "/Sse/". For example, "FilterBank/Sse/LpLp" looks up
            // "FilterBank/Portable/LpLp" and prints as "FilterBank/LpLp". A run without a partner
            // is skipped.
            const std::size_t at = name.find("/Sse/");
            if (at == std::string::npos)
                continue;
            std::string portable = name;
            portable.replace(at, 5, "/Portable/");
            const auto found = m_seconds.find(portable);
            if (found == m_seconds.end())
                continue;
            // A ratio above 1 means the four-lane variant took less time.
            const double ratio = found->second / entry.second;
            // "FilterBank/" is 11 characters; names that start with it count towards the bank's
            // lowest ratio, and all other names towards the lone pair's.
            double& worst = name.compare(0, 11, "FilterBank/") == 0 ? worstBank : worstPair;
            worst = std::min(worst, ratio);
            std::printf("  %-32s %6.2fx\n", name.substr(0, at).append(name.substr(at + 4)).c_str(), ratio);
        }
        if (worstPair < 1e30)
            std::printf("  lowest, one pair alone           %6.2fx\n", worstPair);
        if (worstBank < 1e30)
            std::printf("  lowest, filter bank              %6.2fx (at least 2.5x wanted)\n", worstBank);
        std::printf("\nwider paths' speed-up over the four-lane bank:\n");
        for (const auto& entry : m_seconds)
        {
            const std::string& name = entry.first;
            // A name containing a wider path is compared with the name that has "/Sse/" in its
            // place, which is the four-lane bank in the same mode.
            for (const char* path : {"/avx2/", "/avx512/"})
            {
                const std::size_t at = name.find(path);
                if (at == std::string::npos)
                    continue;
                const auto found = m_seconds.find(std::string(name).replace(at, std::string(path).size(), "/Sse/"));
                if (found != m_seconds.end())
                    std::printf("  %-32s %6.2fx\n", name.c_str(), found->second / entry.second);
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
};
}

int main(int argc, char** argv)
{
    // The mode is bound as an extra argument to each registered function; every mode gets a
    // portable and a four-lane entry.
    for (int mode = 0; mode < kFilterModeCount; ++mode)
    {
        const std::string name = modeNames[mode];
        benchmark::RegisterBenchmark(("DualFilter/Portable/" + name).c_str(), dualFilter<DualFilterStandard>, mode);
        benchmark::RegisterBenchmark(("DualFilter/Sse/" + name).c_str(), dualFilter<DualFilterSse>, mode);
    }
    for (int mode = 0; mode < kFilterModeCount; ++mode)
    {
        const std::string name = modeNames[mode];
        benchmark::RegisterBenchmark(("FilterBank/Portable/" + name).c_str(), filterBank, true, SimdPath::Sse, mode);
        benchmark::RegisterBenchmark(("FilterBank/Sse/" + name).c_str(), filterBank, false, SimdPath::Sse, mode);
        // A wider path is registered only when its enum value does not exceed the processor's
        // path, so this test relies on SimdPath being ordered from narrower to wider.
        for (SimdPath path : {SimdPath::Avx2, SimdPath::Avx512})
            if (static_cast<int>(path) <= static_cast<int>(SystemInfo::processorPath()))
                benchmark::RegisterBenchmark(
                    ("FilterBank/" + std::string(SystemInfo::simdPathName(path)) + "/" + name).c_str(), filterBank,
                    false, path, mode);
    }
    // Initialize runs after registration and takes the library's own flags; any argument it does
    // not recognise ends the program with 1 before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios come from the reporter's map, so they can be printed only after every run has
    // finished.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
