#pragma once

#include "dsp/ChorusIntIndex.h"

// The chorus the effects section creates: the plain kernel over the
// fixed-point taps.
class ChorusIntReference : public ChorusIntIndex
{
public:
    ChorusIntReference();
    ~ChorusIntReference() override;

    bool process(const float* in, float* out, int n) override;
    void processChunk(const float* in, float* out, int n) override;
    void clear() override;
    void setSampleRate(float rate) override;
    void setDepth(float ms) override;
    void setRate(float hz) override;
    void updateBaseDelay() override;
    // Moves the sweep and the delay line's place on as n frames of silence
    // would, without reading or writing the line: for a silence in which the
    // line holds nothing audible; a level ramp moves on too.
    void skip(int n);

    static constexpr int kMostOrbitChunks = 8192;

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
    // Bit p set: the sweep of tap pair p began a period at this turn.
    unsigned turnSweeps();

    // The tap smoothers through a rest. Each pair's smoothers follow its
    // sweep, which is periodic, and within a period or two their states
    // repeat from period to period as well: the rest steps them until they
    // do, keeping the states met at each chunk's end, and from then on only
    // counts chunks. Whatever reads or moves them first brings them up to
    // date from the states kept.
    struct Orbit
    {
        bool started = false;
        bool settled = false;
        // The period in chunks, once settled.
        int length = 0;
        // Chunk ends since the period began.
        int at = 0;
        // The pair's positions where the period began.
        int64_t start[2] = {0, 0};
    };
    void skipSmoothed(int n);
    void stepSmoothers(int pair, int n);
    void chunkEnd(int pair, bool periodBegins);
    void catchUpSmoothers();
    float* orbitStates(int pair) const { return m_orbitStates + 2 * kMostOrbitChunks * pair; }

    Orbit m_orbits[2];
    // Per pair, the two smoothers' states at each chunk end of a period.
    float* m_orbitStates;
};
