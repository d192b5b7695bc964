#pragma once

#include "dsp/ChorusIntIndex.h"

// The chorus the effects section creates: the plain kernel over the
// fixed-point taps.
class ChorusIntReference : public ChorusIntIndex
{
public:
    bool process(const float* in, float* out, int n) override;
    void processChunk(const float* in, float* out, int n) override;
    // Moves the sweep and the delay line's place on as n frames of silence
    // would, without reading or writing the line: for a silence in which the
    // line holds nothing audible; a level ramp moves on too. False, with
    // nothing moved, while the taps are smoothed.
    bool skip(int n);
    bool canSkip() const { return m_mode != 4; }

private:
    struct Running;
    Running running() const;
    void keep(const Running& r);
    void writeFrame(Running& r, const float* in, float* dry) const;
    template <int Taps, bool Smoothed>
    void readTapsAt(Running& r, int64_t p0, float* values) const;
    template <int Mode>
    void mixFrame(Running& r, const float* values, const float* dry, float* out) const;
    // No tap reads a frame that the chunk writes after the frame it belongs to.
    bool tapsBehindWrites(int n) const;
    template <int Taps, bool Smoothed, int Mode>
    void frameByFrame(const float* in, float* out, int n);
    template <int Taps, bool Smoothed, int Mode>
    void passByPass(const float* in, float* out, int n);
    template <int Taps, bool Smoothed, int Mode>
    void chunk(const float* in, float* out, int n);
    void turnSweeps();
};
