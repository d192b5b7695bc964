#pragma once

#include "Source/parameters/ParameterIndices.h"
#include "Source/state/PatchData.h"
#include "patches/PatchInfo.h"

#include <cstdint>

// A patch as a state holds it once read: the stored values, name and
// chords, the value each parameter object took (a switch rule may hold an
// object at another value than the stored one), and the library record. A
// state takes the sound of an image without reading a file or allocating,
// so that the audio thread can switch to it.
struct PatchImage
{
    PatchData data;
    float objectValues[kParameterCount] = {};
    PatchInfo info;
    // What the engine gets of the oscillators' waves and of the user waves'
    // harmonic levels, for making the waves' tables ahead.
    std::int64_t oscillatorWaves[2] = {};
    std::int64_t harmonicLevels[2 * kHarmonicCount] = {};
};
