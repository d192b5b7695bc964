/*
 * Builds the constant tables that the four-lane filter kernels read and the tables that pick a
 * kernel. The limit vectors are made at compile time. Macros instantiate the kernel template once
 * per mode and active mask 1 to 3. A flat table maps mask plus four times the mode to one of those
 * functions, and the two- and four-pair group tables come from ZENTROVA_GROUP_KERNELS.
 */
#include "simd/FilterKernels.h"

#include "dsp/FilterConstants.h"
#include "simd/FilterKernelTemplates.h"

#include <iterator>

namespace
{
// Used for the parallel modes, where filters A and B both run at unit scale.
constexpr FilterLimitVector sameInAllLanes(float v)
{
    return {{v, v, v, v}};
}

// Filter B of the four-pole modes runs at twice the unit scale: its input is
// the unhalved sum of filter A's two passes and its output sum needs no
// doubling. All constants scale exactly, so the result is bit for bit that of
// the unit-scale filter.
constexpr FilterLimitVector doubledInLanesB(float v)
{
    // Lanes 0 and 1 (filter A of both slots) keep v, and lanes 2 and 3 (filter B) get 2v: for v =
    // 3 the vector is {3, 3, 6, 6}. Negating before doubling gives the same value as doubling
    // before negating.
    return {{v, v, 2.0f * v, 2.0f * v}};
}
}

// Entries must follow the FilterLimit enum order: twelve four-pole vectors starting at
// kFourPoleLimits, then twelve parallel ones at kParallelLimits. The integrator limit and the bias
// each fill two slots, one for low pass and one for band pass.
const FilterLimitVector FilterLimitTable[2 * kLimitGroupSize] = {
    doubledInLanesB(kOvershootThreshold),
    doubledInLanesB(kIntegratorLimit),
    doubledInLanesB(kIntegratorLimit),
    doubledInLanesB(kHighPassLimit),
    doubledInLanesB(kFilterBias),
    doubledInLanesB(kFilterBias),
    doubledInLanesB(-kOvershootThreshold),
    doubledInLanesB(-kIntegratorLimit),
    doubledInLanesB(-kIntegratorLimit),
    doubledInLanesB(-kHighPassLimit),
    doubledInLanesB(kBandPassFloor),
    doubledInLanesB(kLowPassFloor),
    sameInAllLanes(kOvershootThreshold),
    sameInAllLanes(kIntegratorLimit),
    sameInAllLanes(kIntegratorLimit),
    sameInAllLanes(kHighPassLimit),
    sameInAllLanes(kFilterBias),
    sameInAllLanes(kFilterBias),
    sameInAllLanes(-kOvershootThreshold),
    sameInAllLanes(-kIntegratorLimit),
    sameInAllLanes(-kIntegratorLimit),
    sameInAllLanes(-kHighPassLimit),
    sameInAllLanes(kBandPassFloor),
    sameInAllLanes(kLowPassFloor),
};

namespace
{
// Column 0 of every row: neither slot is active, so no state, buffer or stream is touched.
void ProcessNothing(FilterKernelState*, float* const*, const std::uint32_t* const*, std::int64_t, std::int64_t,
                    std::int64_t, std::int32_t)
{
}

#undef KERNEL_INLINE
}

// Each wrapper fixes the filter types of A and B, whether the mode is four-pole, and the active
// mask as template arguments, so every combination gets its own instantiation behind the plain
// FilterKernel signature.
#define ZENTROVA_FILTER_KERNEL(name, useA, useB, fourPole, mask)                                                  \
    void name(FilterKernelState* state, float* const* buffers, const std::uint32_t* const* streams,               \
              std::int64_t currentSteps, std::int64_t offset, std::int64_t newSteps, std::int32_t frames)          \
    {                                                                                                              \
        kernel<useA, useB, fourPole, mask>(state, buffers, streams, currentSteps, offset, newSteps, frames);      \
    }
// Defines the kernels for masks 1, 2 and 3 only; mask 0 is served by ProcessNothing.
#define ZENTROVA_FILTER_KERNELS(mode, useA, useB, fourPole)                                                       \
    ZENTROVA_FILTER_KERNEL(Process##mode##1, useA, useB, fourPole, 1)                                              \
    ZENTROVA_FILTER_KERNEL(Process##mode##2, useA, useB, fourPole, 2)                                              \
    ZENTROVA_FILTER_KERNEL(Process##mode##3, useA, useB, fourPole, 3)

// In the four-pole modes A feeds B, so band pass is built from a high pass followed by a low pass.
ZENTROVA_FILTER_KERNELS(Lp4Pole, kLowPass, kLowPass, true)
ZENTROVA_FILTER_KERNELS(Bp4Pole, kHighPass, kLowPass, true)
ZENTROVA_FILTER_KERNELS(Hp4Pole, kHighPass, kHighPass, true)
ZENTROVA_FILTER_KERNELS(LpLp, kLowPass, kLowPass, false)
ZENTROVA_FILTER_KERNELS(BpBp, kBandPass, kBandPass, false)
ZENTROVA_FILTER_KERNELS(HpHp, kHighPass, kHighPass, false)
ZENTROVA_FILTER_KERNELS(LpBp, kLowPass, kBandPass, false)
ZENTROVA_FILTER_KERNELS(LpHp, kLowPass, kHighPass, false)
ZENTROVA_FILTER_KERNELS(BpHp, kBandPass, kHighPass, false)

#undef ZENTROVA_FILTER_KERNELS
#undef ZENTROVA_FILTER_KERNEL

const FilterGroupKernel FilterTwoPairKernelTable[] = ZENTROVA_GROUP_KERNELS(V2);
const FilterGroupKernel FilterFourPairKernelTable[] = ZENTROVA_GROUP_KERNELS(V4);
// Keeps the macro's kernel list in step with kFilterModeCount.
static_assert(std::size(FilterTwoPairKernelTable) == kFilterModeCount, "ZENTROVA_GROUP_KERNELS: one for each mode");

#undef ZENTROVA_GROUP_KERNELS
#undef KERNEL_BINARY_FOR
#undef KERNEL_QUATERNARY_FOR

// With the rows in this order, index 2 + 4 × 4 = 18 is ProcessBpBp2.
const FilterKernel FilterKernelTable[] = {
    ProcessNothing, ProcessLp4Pole1, ProcessLp4Pole2, ProcessLp4Pole3,
    ProcessNothing, ProcessBp4Pole1, ProcessBp4Pole2, ProcessBp4Pole3,
    ProcessNothing, ProcessHp4Pole1, ProcessHp4Pole2, ProcessHp4Pole3,
    ProcessNothing, ProcessLpLp1,    ProcessLpLp2,    ProcessLpLp3,
    ProcessNothing, ProcessBpBp1,    ProcessBpBp2,    ProcessBpBp3,
    ProcessNothing, ProcessHpHp1,    ProcessHpHp2,    ProcessHpHp3,
    ProcessNothing, ProcessLpBp1,    ProcessLpBp2,    ProcessLpBp3,
    ProcessNothing, ProcessLpHp1,    ProcessLpHp2,    ProcessLpHp3,
    ProcessNothing, ProcessBpHp1,    ProcessBpHp2,    ProcessBpHp3,
};
// Nine rows of four entries each.
static_assert(std::size(FilterKernelTable) == kFilterKernelMasks * kFilterModeCount, "a row for each filter mode");
