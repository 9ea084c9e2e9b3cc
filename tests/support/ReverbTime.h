#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace cskl::test
{

// Low-band reverberation time of a stereo impulse response, in seconds: both channels pass two
// one-poles at `bandHz` (damping and line interpolation only shorten the treble), then the
// Schroeder backward integral is fitted between -5 and -25 dB and extrapolated to 60 dB. 0 when
// the response never falls by 25 dB.
inline double lowBandReverbTime(const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                                double bandHz = 400.0)
{
    const std::size_t n = left.size();
    const double c = 1.0 - std::exp(-2.0 * 3.14159265358979 * bandHz / sampleRate);
    std::vector<double> decay(n);
    double l1 = 0, l2 = 0, r1 = 0, r2 = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        l1 += c * (left[i] - l1);
        l2 += c * (l1 - l2);
        r1 += c * (right[i] - r1);
        r2 += c * (r1 - r2);
        decay[i] = l2 * l2 + r2 * r2;
    }
    for (std::size_t i = n - 1; i-- > 0;)
        decay[i] += decay[i + 1];

    std::size_t start = 0, end = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double db = 10.0 * std::log10(decay[i] / decay[0]);
        if (start == 0 && db <= -5.0)
            start = i;
        if (db <= -25.0)
        {
            end = i;
            break;
        }
    }
    if (start == 0 || end <= start)
        return 0.0;

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double count = double(end - start);
    for (std::size_t i = start; i < end; ++i)
    {
        const double x = double(i) / sampleRate;
        const double y = 10.0 * std::log10(decay[i] / decay[0]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}

} // namespace cskl::test
