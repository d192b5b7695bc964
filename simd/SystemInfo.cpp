/*
 * Picks the vector path (sse, avx2 or avx512) that the kernels run on. processorPath asks the
 * processor. processPath resolves the ZENTROVA_SIMD environment variable once per process and
 * clamps it to what the processor runs. An object's simdPath first applies the portable override,
 * then a process-wide forced path, and only then the process path. The portable flag is read into
 * m_sse when an object is built, so forcePortable reaches only objects constructed after the call.
 */
#include "simd/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Stored in forcedPath while no path is forced.
constexpr int kNotForced = -1;

std::atomic<bool> portableForced{false};
std::atomic<int> forcedPath{kNotForced};

// Keeps the path with the smaller enumerator value; used to clamp a requested path to the
// processor's best.
SimdPath narrower(SimdPath a, SimdPath b)
{
    return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

// Unset or empty gives the processor's best, and so does an unknown name (with a warning). A path
// wider than the processor also gives the best, with a warning; for example avx512 asked on an
// avx2 processor yields Avx2. Otherwise the asked path is used.
SimdPath readProcessPath()
{
    const SimdPath best = SystemInfo::processorPath();
    const char* value = std::getenv("ZENTROVA_SIMD");
    if (value == nullptr || *value == '\0')
        return best;
    const std::optional<SimdPath> asked = SystemInfo::parseSimdPath(value);
    if (!asked)
    {
        std::fprintf(stderr, "ZENTROVA_SIMD=%s is not one of sse, avx2, avx512: using %s\n", value,
                     SystemInfo::simdPathName(best));
        return best;
    }
    if (narrower(*asked, best) != *asked)
    {
        std::fprintf(stderr, "ZENTROVA_SIMD=%s: this processor runs %s at most, which is used\n", value,
                     SystemInfo::simdPathName(best));
        return best;
    }
    return *asked;
}
}

// m_sse is 0 when portable mode was forced before construction.
SystemInfo::SystemInfo() : m_sse(portableForced.load() ? 0 : 1), m_reserved(0)
{
}

SystemInfo::~SystemInfo() = default;

SimdPath SystemInfo::simdPath() const
{
    // Without SSE the answer is Sse, whatever path is forced.
    if (!hasSse())
        return SimdPath::Sse;
    const int forced = forcedPath.load();
    // A forced path is clamped to the processor like the environment value, but without a message.
    if (forced != kNotForced)
        return narrower(static_cast<SimdPath>(forced), processorPath());
    return processPath();
}

SimdPath SystemInfo::processorPath()
{
    // __builtin_cpu_supports needs this when it can run before static constructors have
    // initialised the CPU model.
    __builtin_cpu_init();
    // The eight-lane filters issue some sums as multiply-adds; the
    // sixteen-lane path takes them for small groups.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    // AVX-512 is reported only together with AVX2 and FMA.
    if (__builtin_cpu_supports("avx512f") && avx2)
        return SimdPath::Avx512;
    if (avx2)
        return SimdPath::Avx2;
    return SimdPath::Sse;
}

SimdPath SystemInfo::processPath()
{
    // Read again by a thread that comes meanwhile, to the same answer: no
    // guard a forked child could find held, and none for the audio thread
    // to wait on.
    static std::atomic<int> path{-1};
    // -1 means not yet read. Two threads may both call readProcessPath, so a warning can print
    // more than once.
    int read = path.load(std::memory_order_acquire);
    if (read < 0)
    {
        read = static_cast<int>(readProcessPath());
        path.store(read, std::memory_order_release);
    }
    return static_cast<SimdPath>(read);
}

const char* SystemInfo::simdPathName(SimdPath path)
{
    switch (path)
    {
    case SimdPath::Avx512:
        return "avx512";
    case SimdPath::Avx2:
        return "avx2";
    default:
        return "sse";
    }
}

std::optional<SimdPath> SystemInfo::parseSimdPath(const char* name)
{
    if (name == nullptr)
        return std::nullopt;
    // Matching is case-insensitive, so "AVX2" parses as Avx2.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (SimdPath path : {SimdPath::Sse, SimdPath::Avx2, SimdPath::Avx512})
        if (lower == simdPathName(path))
            return path;
    return std::nullopt;
}

void SystemInfo::forcePortable(bool portable)
{
    portableForced.store(portable);
}

void SystemInfo::forceSimdPath(std::optional<SimdPath> path)
{
    // nullopt clears the override and returns to the process path.
    forcedPath.store(path ? static_cast<int>(*path) : kNotForced);
}
