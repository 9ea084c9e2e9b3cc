#pragma once

// The building blocks of the chain's plain references: the cookbook sections (designed in double,
// run in float), the 50 ms linear glide, the one-pole coefficients, the test input and the rig
// that renders the product's chain with one stage turned up. Each stage's reference
// (<Stage>Reference.h) is written one sample at a time from these and nothing else.

#include "dravenne/dsp/Chain.h"

#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace dvn::reference
{

constexpr double pi = std::numbers::pi;

// One second-order section in transposed direct form II.
struct Section
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;

    float run(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void clear() { s1 = s2 = 0; }
    void pass() { b0 = 1, b1 = b2 = a1 = a2 = 0; }

    void set(double nb0, double nb1, double nb2, double a0, double na1, double na2)
    {
        b0 = static_cast<float>(nb0 / a0);
        b1 = static_cast<float>(nb1 / a0);
        b2 = static_cast<float>(nb2 / a0);
        a1 = static_cast<float>(na1 / a0);
        a2 = static_cast<float>(na2 / a0);
    }
    void lowPass(double rate, double hz, double divisor)
    {
        const double w = 2 * pi * hz / rate, c = std::cos(w), al = std::sin(w) / divisor;
        set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
    }
    void highPass(double rate, double hz, double divisor)
    {
        const double w = 2 * pi * hz / rate, c = std::cos(w), al = std::sin(w) / divisor;
        set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
    }
    void peak(double rate, double hz, double divisor, double db)
    {
        const double w = 2 * pi * hz / rate, c = std::cos(w), al = std::sin(w) / divisor;
        const double A = std::pow(10.0, db / 40);
        set(1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A);
    }
    // Shelf slope 1: alpha = sin(w0) / 2 * sqrt(2).
    void lowShelf(double rate, double hz, double db)
    {
        const double w = 2 * pi * hz / rate, c = std::cos(w), A = std::pow(10.0, db / 40);
        const double k = 2 * std::sqrt(A) * std::sin(w) / 2 * std::sqrt(2.0);
        set(A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k),
            (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k);
    }
    void highShelf(double rate, double hz, double db)
    {
        const double w = 2 * pi * hz / rate, c = std::cos(w), A = std::pow(10.0, db / 40);
        const double k = 2 * std::sqrt(A) * std::sin(w) / 2 * std::sqrt(2.0);
        set(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
            (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k);
    }
};

// The linear glide every setting of the chain takes: (int)(0.05 x rate) samples, 1 below 2.
struct Glide
{
    float current = 0, target = 0, step = 0;
    int remaining = 0, length = 1;

    void start(double rate, float value)
    {
        length = static_cast<int>(0.05 * rate);
        if (length < 2)
            length = 1;
        current = target = value;
        remaining = 0;
    }
    void aim(float value)
    {
        if (value != target)
        {
            target = value;
            remaining = length;
            step = (target - current) / static_cast<float>(length);
        }
    }
    void advance(int k)
    {
        if (remaining <= 0)
            return;
        if (remaining - k > 0)
        {
            current += static_cast<float>(k) * step;
            remaining -= k;
        }
        else
        {
            current = target;
            remaining = 0;
        }
    }
    float next()
    {
        advance(1);
        return current;
    }
    bool idle() const { return remaining <= 0; }
};

// One-pole coefficients: from a time constant, and from a corner frequency.
inline float timeConstant(double seconds, double rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}
inline float corner(double hz, double rate)
{
    return static_cast<float>(1.0 - std::exp(-2.0 * pi * std::min(hz, 0.49 * rate) / rate));
}

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return static_cast<int>(left.size()); }
};

// The input every reference hears: noise, a quiet stretch (releases, the compressor's held
// make-up) and an exponential sine sweep from 30 Hz to 18 kHz, different noise on each side.
inline Stereo testInput(double rate, double seconds = 1.0)
{
    Stereo s;
    const int total = static_cast<int>(seconds * rate);
    const int loud = total * 3 / 10, quiet = total * 2 / 10, sweep = total - loud - quiet;
    for (int side = 0; side < 2; ++side)
    {
        auto& v = side == 0 ? s.left : s.right;
        v = cskl::test::noise(loud, 101u + 7u * static_cast<std::uint32_t>(side), 0.45f);
        const auto q = cskl::test::noise(quiet, 202u + static_cast<std::uint32_t>(side), 0.01f);
        const auto w = cskl::test::sweep(sweep, 30.0, 18000.0, rate, side == 0 ? 0.5f : 0.4f);
        v.insert(v.end(), q.begin(), q.end());
        v.insert(v.end(), w.begin(), w.end());
    }
    return s;
}

// The sub-block lengths both chains are run in, cycled: whole 256-sample blocks and uneven ones,
// so the 32-sample chunks and the glides start at every offset.
inline int subBlockLength(int index)
{
    constexpr int lengths[] { 256, 256, 77, 1, 160, 31 };
    return lengths[index % 6];
}

// The product's chain as the processor drives it: prepare, the settings, reset, then the settings
// and one run per sub-block (every setting glides up from its prepared value over the first
// 50 ms). `readings` receives the compressor's gain reduction after each sub-block.
inline Stereo renderChain(const Stereo& input, double rate, const Settings& settings, int channels = 2,
                          std::vector<float>* readings = nullptr)
{
    Stereo out = input;
    Chain chain;
    chain.prepare(rate);
    chain.set(settings);
    chain.reset();
    for (int start = 0, k = 0; start < out.size(); ++k)
    {
        const int n = std::min(subBlockLength(k), out.size() - start);
        float* pointers[2] = { out.left.data() + start, channels == 2 ? out.right.data() + start : nullptr };
        chain.set(settings);
        chain.run(pointers, channels, n);
        if (readings != nullptr)
            readings->push_back(chain.gainReductionDb);
        start += n;
    }
    if (channels == 1)
        out.right = input.right;
    return out;
}

// The largest difference between two renders (both channels when stereo).
inline float largestDifference(const Stereo& a, const Stereo& b, int channels = 2)
{
    float worst = 0.0f;
    for (int i = 0; i < a.size(); ++i)
    {
        worst = std::max(worst, std::abs(a.left[(size_t) i] - b.left[(size_t) i]));
        if (channels == 2)
            worst = std::max(worst, std::abs(a.right[(size_t) i] - b.right[(size_t) i]));
    }
    return worst;
}

inline std::string rateText(double rate)
{
    return std::to_string(static_cast<int>(rate)) + " Hz";
}

} // namespace dvn::reference
