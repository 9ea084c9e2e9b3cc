#pragma once

// The signal the reference renders play through the decks: 31 Hz, 440 Hz and 1.7 kHz, a low
// partial for the low cut and fast ones that turn the smallest change of delay into a change of
// the samples. phase shifts the first and last partial (another channel, another signal).

#include <cmath>
#include <numbers>
#include <vector>

namespace bvx::reference
{

inline std::vector<float> toneMix (int n, double sampleRate, double phase = 0.0)
{
    std::vector<float> x (static_cast<size_t> (n));
    const double twoPi = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        x[static_cast<size_t> (i)] = static_cast<float> (0.3 * std::sin (twoPi * 31.0 * t + phase) + 0.3 * std::sin (twoPi * 440.0 * t)
                                                         + 0.2 * std::sin (twoPi * 1700.0 * t + 2.0 * phase));
    }
    return x;
}

} // namespace bvx::reference
