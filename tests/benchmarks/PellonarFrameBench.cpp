/*
 * Measures Rack::run without an engine around it. The default order is decoded into eight module
 * numbers, and each sub-block goes through them in that sequence on the same buffers, with the
 * clock running on across iterations.
 */
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// One rack running all eight modules in the usual chain over one second of stereo noise-like
// audio in 32-sample sub-blocks, as the engine drives it. Argument: 1 = every module on, 0 = all off.
void PellonarRackChain(benchmark::State& state)
{
    const double sampleRate = 48000.0;
    const int length = 48000;
    // The argument, 0 or 1, becomes the last two values passed to every run call, while the
    // settings keep their defaults.
    const float level = static_cast<float>(state.range(0));

    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(sampleRate);
    int chain[8];
    pln::law::decodeOrder(pln::law::defaultOrder(), chain);
    pln::Settings settings;
    pln::Moment moment;

    std::vector<float> left(length), right(length);
    for (int n = 0; n < length; ++n)
    {
        left[static_cast<std::size_t>(n)] = 0.3f * std::sin(0.05f * static_cast<float>(n));
        right[static_cast<std::size_t>(n)] = 0.3f * std::sin(0.031f * static_cast<float>(n));
    }

    for (auto _ : state)
    {
        // 48000 / 32 is exactly 1500, so no sub-block runs past the end.
        for (int pos = 0; pos < length; pos += 32)
        {
            // The clock moves once per sub-block, before the modules run, so all eight see the
            // same moment. Two quarter notes a second means 120 bpm.
            moment.seconds += 32.0 / sampleRate;
            moment.ppq = moment.seconds * 2.0;
            for (const int m : chain)
                rack->run(m, settings, left.data() + pos, right.data() + pos, 32, moment, level, level);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(length) / sampleRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

BENCHMARK(PellonarRackChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
