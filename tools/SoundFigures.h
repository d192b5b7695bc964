#pragma once

#include <vector>

// Figures of a rendered stereo sound as a listener would compare two takes
// of it: how loud, how bright, how much of it lies in overtones, and how
// much its pitch, level and tone move while it sounds. Times are seconds
// from the start; a span that holds no sound gives the figures of silence.
class SoundFigures
{
public:
    // Long enough to hold a drum's hit, short enough that a swell counts by
    // its body rather than its start.
    static constexpr double kLoudnessWindow = 0.3;
    // Movement is measured against its own moving average over this long,
    // so that decays and slow swells do not count as movement.
    static constexpr double kMovementSpan = 0.5;
    // Under this many dB below the span's loudest moment a moment is not
    // counted in the tone or movement figures.
    static constexpr double kFloorDb = 40.0;

    struct Tone
    {
        // The power-weighted mean frequency of the span's spectrum.
        double centroidHz = 0.0;
        // The energy above 1.5 times each moment's strongest partial against
        // the energy up to it: how much of the sound is overtones rather than
        // its body, whatever its level.
        double overtonesDb = -200.0;
    };

    // How far pitch, level and tone stray from their moving average: the
    // RMS of the difference, as periodic modulation gives it.
    struct Movement
    {
        // Of the strongest partial between 100 Hz and 5 kHz, followed within
        // a semitone.
        double pitchCents = 0.0;
        // Of the level in 20 ms windows.
        double levelDb = 0.0;
        // Of the spectral centroid.
        double toneCents = 0.0;
    };

    SoundFigures(const std::vector<float>& left, const std::vector<float>& right, double rate);

    bool hasNan() const { return m_nan; }
    double peak() const { return m_peak; }
    // Over both channels; -200 for silence.
    double rmsDb(double from, double to) const;
    // The loudest RMS over kLoudnessWindow that fits in the span.
    double loudnessDb(double from, double to) const;
    Tone tone(double from, double to) const;
    Movement movement(double from, double to) const;

private:
    std::size_t sampleAt(double seconds) const;
    // The power spectra of the mid signal's frames that start in the span,
    // hop samples apart, and the frequency of each bin.
    std::vector<std::vector<double>> spectra(double from, double to, int hop) const;
    double binHz(double bin) const;

    double m_rate;
    std::vector<float> m_mid;
    // Running sums of both channels' squares: m_squares[i] sums samples
    // before i.
    std::vector<double> m_squares;
    double m_peak = 0.0;
    bool m_nan = false;
};
