#pragma once

// Tools for comparing a module's optimised processing with a straightforward reference rendering
// of the same algorithm (written with the library's transcendental functions, sample by sample).

#include "support/SameBits.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace pln::reference
{

// The anti-aliased tanh as first written: both integrals from std::log1p and std::exp each time.
struct AdaaTanh
{
    double previous = 0.0;

    static double integral(double v)
    {
        const double a = std::abs(v);
        return a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
    }

    double process(double x)
    {
        const double d = x - previous;
        const double y = std::abs(d) < 0.00001 ? std::tanh((x + previous) * 0.5)
                                               : (integral(x) - integral(previous)) / d;
        previous = x;
        return y;
    }

    void reset() { previous = 0.0; }
};

// The same floats, bit for bit (a NaN matches the same NaN, -0 does not match +0).
using cskl::test::sameBits;

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return static_cast<int>(left.size()); }
};

// Uniform noise at `amplitude` on both channels (different seeds) plus a sine per channel.
inline Stereo noiseAndSine(int length, double sampleRate, float noiseAmplitude, float sineAmplitude, std::uint32_t seed)
{
    Stereo s{cskl::test::noise(length, seed, noiseAmplitude), cskl::test::noise(length, seed + 17u, noiseAmplitude)};
    const std::vector<float> a = cskl::test::sine(length, 220.0, sampleRate, sineAmplitude);
    const std::vector<float> b = cskl::test::sine(length, 331.0, sampleRate, sineAmplitude);
    for (int n = 0; n < length; ++n)
    {
        s.left[static_cast<std::size_t>(n)] += a[static_cast<std::size_t>(n)];
        s.right[static_cast<std::size_t>(n)] += b[static_cast<std::size_t>(n)];
    }
    return s;
}

// A signal that is loud, then quiet, then silent, then loud again: every branch of a detector.
inline Stereo loudQuietSilent(int length, double sampleRate, std::uint32_t seed)
{
    Stereo s = noiseAndSine(length, sampleRate, 0.5f, 0.4f, seed);
    for (int n = 0; n < length; ++n)
    {
        const int part = 4 * n / length;
        const float g = part == 0 ? 1.0f : (part == 1 ? 0.01f : (part == 2 ? 0.0f : 1.5f));
        s.left[static_cast<std::size_t>(n)] *= g;
        s.right[static_cast<std::size_t>(n)] *= g;
    }
    return s;
}

// Runs `process(left, right, count, blockIndex)` over the signal in sub-blocks of `subBlock`.
template <typename Process>
Stereo render(Stereo s, int subBlock, Process process)
{
    for (int start = 0, block = 0; start < s.size(); start += subBlock, ++block)
    {
        const int count = std::min(subBlock, s.size() - start);
        process(s.left.data() + start, s.right.data() + start, count, block);
    }
    return s;
}

inline float maxDifference(const Stereo& a, const Stereo& b)
{
    float worst = 0.0f;
    for (int n = 0; n < a.size(); ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        worst = std::max({worst, std::abs(a.left[i] - b.left[i]), std::abs(a.right[i] - b.right[i])});
    }
    return worst;
}

inline bool allFinite(const Stereo& s)
{
    return cskl::test::allFinite(s.left.data(), s.size()) && cskl::test::allFinite(s.right.data(), s.size());
}

} // namespace pln::reference
