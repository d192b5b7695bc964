#pragma once

#include "tools/WavFile.h"

// What the effect's factory programs are auditioned on: 4 s of a drum loop
// at 120 bpm, then 4 s of a sine sweeping from 50 Hz to 8 kHz, the same in
// both channels.
WavFile::Stereo auditionEffectInput(int rate);
