#pragma once

#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace pln::bench
{

inline constexpr double kRate = 48000.0;
inline constexpr int kSubBlock = 32;

// Repeatable white noise at half scale (xorshift32 from `seed`), n samples.
inline std::vector<float> noise(int n, std::uint32_t seed)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        x = static_cast<float>(seed / 4294967295.0 * 2.0 - 1.0) * 0.5f;
    }
    return v;
}

// Times one Pellonar module fully on over 48 kHz stereo in 32-sample sub-blocks, as the engine
// drives it: `runSubBlock(left, right, count, moment)` runs the module, and the seconds clock and
// the song (at 120 bpm) move on after each sub-block. Every iteration starts again from the same
// input, whose length must be a whole number of sub-blocks; the real-time factor is reported as
// the counter xRealTime.
template <typename RunSubBlock>
void runFullyOn(benchmark::State& state, const std::vector<float>& inLeft, const std::vector<float>& inRight,
                pln::Moment moment, RunSubBlock runSubBlock)
{
    const int length = static_cast<int>(inLeft.size());
    std::vector<float> left(inLeft.size()), right(inRight.size());
    for (auto _ : state)
    {
        left = inLeft; // same size: no allocation, the same music every time
        right = inRight;
        for (int start = 0; start < length; start += kSubBlock)
        {
            runSubBlock(left.data() + start, right.data() + start, kSubBlock, moment);
            moment.seconds += kSubBlock / kRate;
            moment.ppq += kSubBlock / kRate * 2.0;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["xRealTime"] =
        benchmark::Counter(length / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One module of a rack, fully on, over one second of 48 kHz stereo sines in 32-sample sub-blocks.
inline void runModuleSecond(benchmark::State& state, int module, const pln::Settings& settings, const pln::Moment& moment)
{
    const int length = 48000;

    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(kRate);
    std::vector<float> inLeft(length), inRight(length);
    for (int n = 0; n < length; ++n)
    {
        inLeft[static_cast<std::size_t>(n)] = 0.4f * std::sin(0.05f * static_cast<float>(n));
        inRight[static_cast<std::size_t>(n)] = 0.4f * std::sin(0.031f * static_cast<float>(n));
    }
    runFullyOn(state, inLeft, inRight, moment, [&](float* left, float* right, int count, const pln::Moment& now) {
        rack->run(module, settings, left, right, count, now, 1.0f, 1.0f);
    });
}

} // namespace pln::bench
