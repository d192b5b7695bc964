/*
 * Measures a rendered stereo take. The constructor computes, once, the mid signal, prefix sums of
 * both channels' squares, the peak and a NaN flag. The level figures read those sums in constant
 * time per window. Tone and movement use Hann-windowed power spectra of 4096-sample frames of the
 * mid signal. Times become sample indices through sampleAt, clamped to the rendered length, so a
 * span running past the end shrinks and an empty span gives the silent figures.
 */
#include "tools/SoundFigures.h"

#include "dsp/Fft.h"

#include <algorithm>
#include <cmath>

namespace
{
// The bin width is rate / 4096, about 11.7 Hz at 48000 Hz.
constexpr int kFrame = 4096;
constexpr int kBins = kFrame / 2 + 1;
// Stands for zero power, which has no logarithm.
constexpr double kSilentDb = -200.0;

double decibels(double power)
{
    return power > 0.0 ? 10.0 * std::log10(power) : kSilentDb;
}

// The RMS of each counted value's distance from the average of the counted
// values within half a span either side; only values with a whole span
// around them are measured.
double strayFromAverage(const std::vector<double>& values, const std::vector<bool>& counted, int half)
{
    const int n = static_cast<int>(values.size());
    double squares = 0.0;
    int measured = 0;
    // Only centres with half values on both sides are measured: n = 10 and half = 2 give t from 2
    // to 7. Because counted[t] holds, count is at least 1.
    for (int t = half; t + half < n; ++t)
    {
        if (!counted[t])
            continue;
        double sum = 0.0;
        int count = 0;
        for (int u = t - half; u <= t + half; ++u)
            if (counted[u])
            {
                sum += values[u];
                ++count;
            }
        const double distance = values[t] - sum / count;
        squares += distance * distance;
        ++measured;
    }
    return measured > 0 ? std::sqrt(squares / measured) : 0.0;
}

// Where between bins k - 1 and k + 1 the peak at k lies: a parabola through
// the logarithms of the three powers, as a Gaussian peak gives it.
double peakOffset(const std::vector<double>& power, int k)
{
    // At either edge, or where a neighbour has no power, the logarithm is undefined and the bin
    // centre is used.
    if (k <= 0 || k + 1 >= static_cast<int>(power.size()) || power[k - 1] <= 0.0 || power[k + 1] <= 0.0)
        return 0.0;
    const double a = std::log(power[k - 1]);
    const double b = std::log(power[k]);
    const double c = std::log(power[k + 1]);
    const double curve = a - 2.0 * b + c;
    // A negative curve means a peak, and the offset is clamped to half a bin. For logs a = 0, b =
    // 1, c = 0.5 the curve is −1.5 and the offset is 0.5 × (−0.5) / (−1.5) ≈ 0.17 bin above k.
    return curve < 0.0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
}

double sum(const std::vector<double>& power, int from, int to)
{
    double total = 0.0;
    // The bounds are clamped to the spectrum, so out-of-range limits add nothing.
    for (int k = std::max(from, 0); k < std::min(to, static_cast<int>(power.size())); ++k)
        total += power[k];
    return total;
}
} // namespace

SoundFigures::SoundFigures(const std::vector<float>& left, const std::vector<float>& right, double rate)
    : m_rate(rate), m_mid(std::min(left.size(), right.size())), m_squares(m_mid.size() + 1, 0.0)
{
    for (std::size_t i = 0; i < m_mid.size(); ++i)
    {
        m_nan = m_nan || std::isnan(left[i]) || std::isnan(right[i]);
        m_peak = std::max({m_peak, static_cast<double>(std::fabs(left[i])), static_cast<double>(std::fabs(right[i]))});
        m_mid[i] = 0.5f * (left[i] + right[i]);
        m_squares[i + 1] =
            m_squares[i] + static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    }
}

std::size_t SoundFigures::sampleAt(double seconds) const
{
    // Truncates: 1.5 s at 48000 Hz gives sample 72000. Negative times give 0, and times past the
    // end give the length.
    return std::min(static_cast<std::size_t>(std::max(0.0, seconds) * m_rate), m_mid.size());
}

double SoundFigures::binHz(double bin) const
{
    return bin * m_rate / kFrame;
}

double SoundFigures::rmsDb(double from, double to) const
{
    const std::size_t a = sampleAt(from);
    const std::size_t b = sampleAt(to);
    // Both channels are summed, so dividing by 2 × (b − a) gives the mean square per sample per
    // channel.
    return b > a ? decibels((m_squares[b] - m_squares[a]) / (2.0 * static_cast<double>(b - a))) : kSilentDb;
}

double SoundFigures::loudnessDb(double from, double to) const
{
    const std::size_t a = sampleAt(from);
    const std::size_t b = sampleAt(to);
    // A span shorter than the window is measured as one window over the whole span; b − min(a, b)
    // stays zero when from lies after to.
    const std::size_t window = std::min(static_cast<std::size_t>(kLoudnessWindow * m_rate), b - std::min(a, b));
    if (window == 0)
        return kSilentDb;
    // Windows step by 5 ms, 240 samples at 48000 Hz, with at least 1 sample.
    const std::size_t hop = std::max<std::size_t>(1, static_cast<std::size_t>(0.005 * m_rate));
    double loudest = 0.0;
    for (std::size_t start = a; start + window <= b; start += hop)
        loudest = std::max(loudest, m_squares[start + window] - m_squares[start]);
    return decibels(loudest / (2.0 * static_cast<double>(window)));
}

std::vector<std::vector<double>> SoundFigures::spectra(double from, double to, int hop) const
{
    std::vector<std::vector<double>> frames;
    const std::size_t a = sampleAt(from);
    const std::size_t b = sampleAt(to);
    Fft fft(kFrame);
    std::vector<float> window(kFrame);
    for (int i = 0; i < kFrame; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFrame));
    std::vector<float> buffer(kFrame);
    // Only frames lying wholly inside the span are taken, so a span shorter than 4096 samples
    // gives no frames.
    for (std::size_t start = a; start + kFrame <= b; start += static_cast<std::size_t>(hop))
    {
        for (int i = 0; i < kFrame; ++i)
            buffer[i] = m_mid[start + i] * window[i];
        fft.forward(buffer.data(), buffer.data());
        std::vector<double> power(kBins);
        // The transform's output is read as the DC term at 0, the Nyquist term at kFrame / 2, and
        // the real and imaginary parts of bin k at k and kFrame / 2 + k.
        power[0] = static_cast<double>(buffer[0]) * buffer[0];
        power[kBins - 1] = static_cast<double>(buffer[kFrame / 2]) * buffer[kFrame / 2];
        for (int k = 1; k < kFrame / 2; ++k)
            power[k] = static_cast<double>(buffer[k]) * buffer[k] +
                       static_cast<double>(buffer[kFrame / 2 + k]) * buffer[kFrame / 2 + k];
        frames.push_back(std::move(power));
    }
    return frames;
}

SoundFigures::Tone SoundFigures::tone(double from, double to) const
{
    Tone tone;
    const auto frames = spectra(from, to, kFrame / 4);
    // Bins from 20 Hz to 20 kHz; at 48000 Hz that is lowest 2 and highest 1706. partialFloor is 3,
    // skipping the lowest bins when picking a partial.
    const int lowest = static_cast<int>(std::ceil(20.0 * kFrame / m_rate));
    const int highest = std::min(kBins, static_cast<int>(20000.0 * kFrame / m_rate));
    const int partialFloor = static_cast<int>(std::ceil(30.0 * kFrame / m_rate));
    double weighted = 0.0;
    double total = 0.0;
    double over = 0.0;
    double body = 0.0;
    for (const std::vector<double>& power : frames)
    {
        for (int k = lowest; k < highest; ++k)
        {
            weighted += power[k] * binHz(k);
            total += power[k];
        }
        const int strongest =
            static_cast<int>(std::max_element(power.begin() + partialFloor, power.begin() + highest) - power.begin());
        // The split lies just above 1.5 times the strongest bin: strongest 10 gives split 16, so
        // body covers bins up to 15.
        const int split = static_cast<int>(std::floor(1.5 * strongest)) + 1;
        body += sum(power, lowest, split);
        over += sum(power, split, highest);
    }
    if (total > 0.0)
        tone.centroidHz = weighted / total;
    // overtonesDb keeps −200 unless both sides have energy.
    if (body > 0.0 && over > 0.0)
        tone.overtonesDb = 10.0 * std::log10(over / body);
    return tone;
}

SoundFigures::Movement SoundFigures::movement(double from, double to) const
{
    Movement movement;
    // The level, from the samples themselves: 20 ms windows 10 ms apart.
    {
        constexpr double kStep = 0.01;
        // Each window is 2 × step samples over two channels, hence the division by 4 × step.
        const std::size_t step = static_cast<std::size_t>(kStep * m_rate);
        std::vector<double> levels;
        for (std::size_t start = sampleAt(from); start + 2 * step <= sampleAt(to); start += step)
            levels.push_back(decibels((m_squares[start + 2 * step] - m_squares[start]) / (4.0 * step)));
        const double loudest = levels.empty() ? kSilentDb : *std::max_element(levels.begin(), levels.end());
        std::vector<bool> counted(levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i)
            counted[i] = levels[i] > loudest - kFloorDb;
        // Half a span in 10 ms steps: 0.5 / 2 / 0.01 = 25 windows either side.
        movement.levelDb = strayFromAverage(levels, counted, static_cast<int>(kMovementSpan / 2.0 / kStep));
    }

    const int hop = kFrame / 8;
    const auto frames = spectra(from, to, hop);
    if (frames.empty())
        return movement;
    std::vector<double> mean(kBins, 0.0);
    std::vector<double> energy;
    for (const std::vector<double>& power : frames)
    {
        for (int k = 0; k < kBins; ++k)
            mean[k] += power[k];
        energy.push_back(sum(power, 1, kBins));
    }
    const double loudest = *std::max_element(energy.begin(), energy.end());
    const int low = static_cast<int>(std::ceil(100.0 * kFrame / m_rate));
    const int high = static_cast<int>(5000.0 * kFrame / m_rate);
    // One partial is chosen from the summed spectrum of the whole span. Each frame then looks for
    // its peak within a semitone of it, and at least one bin either side. Partial 40 gives bins 37
    // to 43, and partial 10 gives 9 to 11.
    const int partial = static_cast<int>(std::max_element(mean.begin() + low, mean.begin() + high) - mean.begin());
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    const int searchFrom = std::min(partial - 1, static_cast<int>(std::floor(partial / semitone)));
    const int searchTo = std::max(partial + 1, static_cast<int>(std::ceil(partial * semitone)));

    std::vector<double> pitch;
    std::vector<double> centroid;
    std::vector<bool> counted;
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        const std::vector<double>& power = frames[f];
        const int k = static_cast<int>(std::max_element(power.begin() + searchFrom, power.begin() + searchTo + 1) -
                                       power.begin());
        double weighted = 0.0;
        for (int b = 1; b < kBins; ++b)
            weighted += power[b] * binHz(b);
        // A frame counts only within kFloorDb of the loudest frame's energy, which leaves out the
        // DC bin.
        const bool sounding = energy[f] > 0.0 && energy[f] > loudest * std::pow(10.0, -kFloorDb / 10.0);
        counted.push_back(sounding && power[k] > 0.0);
        // Cents are on an absolute scale. Only their difference from the moving average enters the
        // figure.
        pitch.push_back(counted.back() ? 1200.0 * std::log2(binHz(k + peakOffset(power, k))) : 0.0);
        centroid.push_back(counted.back() ? 1200.0 * std::log2(weighted / energy[f]) : 0.0);
    }
    // Half the span in spectrum hops: 0.25 × 48000 / 512 ≈ 23.4, truncated to 23 frames.
    const int half = static_cast<int>(kMovementSpan / 2.0 * m_rate / hop);
    movement.pitchCents = strayFromAverage(pitch, counted, half);
    movement.toneCents = strayFromAverage(centroid, counted, half);
    return movement;
}
