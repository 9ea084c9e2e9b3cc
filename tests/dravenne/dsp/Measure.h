#pragma once

// Measurements shared by the finishing chain's tests.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace dvn::test
{

inline constexpr double rate = 48000.0;

inline double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

// Amplitude of the component at `hz` in signal[start, start + count), by projection onto a sine
// and a cosine (count should span whole periods).
inline double amplitudeAt(const std::vector<float>& signal, double hz, std::size_t start, std::size_t count,
                          double sampleRate = rate)
{
    double s = 0.0, c = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(start + i) / sampleRate;
        s += signal[start + i] * std::sin(phase);
        c += signal[start + i] * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(count);
}

inline double rmsOf(const std::vector<float>& signal, std::size_t start, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = start; i < start + count; ++i)
        sum += static_cast<double>(signal[i]) * signal[i];
    return std::sqrt(sum / static_cast<double>(count));
}

} // namespace dvn::test
