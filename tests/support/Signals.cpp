/*
 * Fills new vectors with deterministic test signals and takes plain measurements of buffers the
 * caller owns. No state is kept between calls, so equal arguments give equal samples, the noise
 * included.
 */
#include "support/Signals.h"

#include <cmath>
#include <numbers>

namespace cskl::test
{
std::vector<float> impulse (int n, int at, float amp)
{
    std::vector<float> v ((size_t) n, 0.0f);
    if (at >= 0 && at < n)
        v[(size_t) at] = amp;
    return v;
}

std::vector<float> sine (int n, double freqHz, double sampleRate, float amp)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amp * (float) std::sin (2.0 * std::numbers::pi * freqHz * i / sampleRate);
    return v;
}

std::vector<float> noise (int n, std::uint32_t seed, float amp)
{
    std::vector<float> v ((size_t) n);
    // The shifts and xors below turn zero into zero, so a zero seed would make every sample -amp.
    std::uint32_t x = seed != 0 ? seed : 0x9E3779B9u;
    for (auto& s : v)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The top 24 bits fit a float exactly: 0 gives -1, 8388608 gives 0 and 16777215 just under
        // 1, before amp scales them.
        s = amp * ((float) (x >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }
    return v;
}

std::vector<float> sweep (int n, double fromHz, double toHz, double sampleRate, float amp)
{
    std::vector<float> v ((size_t) n);
    // k is the growth rate per second: 20 to 20000 Hz in 2 s gives ln (1000) / 2, about 3.45. The
    // two frequencies must be positive and differ, because the phase is divided by k.
    const double seconds = n / sampleRate, k = std::log (toHz / fromHz) / seconds;
    for (int i = 0; i < n; ++i)
    {
        // The phase is the integral of fromHz * exp (k t).
        const double t = i / sampleRate;
        v[(size_t) i] = amp * (float) std::sin (2.0 * std::numbers::pi * fromHz * (std::exp (k * t) - 1.0) / k);
    }
    return v;
}

std::vector<float> silence (int n) { return std::vector<float> ((size_t) n, 0.0f); }

bool allFinite (const float* data, int n)
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]))
            return false;
    return true;
}

bool anySubnormal (const float* data, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fpclassify (data[i]) == FP_SUBNORMAL)
            return true;
    return false;
}

float peak (const float* data, int n)
{
    float p = 0.0f;
    // fmax drops a NaN operand, so NaN samples leave no trace in the result; allFinite finds them.
    for (int i = 0; i < n; ++i)
        p = std::fmax (p, std::fabs (data[i]));
    return p;
}

double rms (const float* data, int n)
{
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * data[i];
    return std::sqrt (sum / n);
}

int firstNonZero (const float* data, int n, float threshold)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs (data[i]) > threshold)
            return i;
    return -1;
}
} // namespace cskl::test
