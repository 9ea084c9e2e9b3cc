/*
 * Compares two tube amps run by separate process calls with the same two run by one processPair
 * call. Both variants use the same noise, level arrays and block length, and the benchmark
 * argument picks the path. The amps are prepared once and keep their state across blocks and
 * iterations.
 */
#include "pellonar/engine/TubeAmp.h"

#include "ModuleBench.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
// Two rotary tube amps over one second at 48 kHz in 32-sample calls, as the engine's two racks run
// them: one after the other (0), or as a pair (1).
void TvqTubeAmpTwo(benchmark::State& state)
{
    const bool paired = state.range(0) == 1;
    constexpr int kLength = 48000;
    constexpr int kBlock = tvq::TubeAmp::kMaxBlock;
    const std::vector<float> inA = pln::bench::noise(kLength, 1u);
    const std::vector<float> inB = pln::bench::noise(kLength, 2u);
    // These arrays hold one value per sample. They are filled once with constants, different for A
    // and B, and passed again for each block.
    std::array<float, kBlock> preA, postA, preB, postB, outA, outB;
    preA.fill(3.0f);
    postA.fill(1.5f);
    preB.fill(2.0f);
    postB.fill(2.5f);
    tvq::TubeAmp a, b;
    a.prepare(pln::bench::kRate);
    b.prepare(pln::bench::kRate);
    for (auto _ : state)
    {
        // Only full blocks are run, so reads never pass the end of the noise.
        for (int pos = 0; pos + kBlock <= kLength; pos += kBlock)
        {
            if (paired)
            {
                tvq::TubeAmp::processPair(a, inA.data() + pos, preA.data(), postA.data(), outA.data(), b,
                                          inB.data() + pos, preB.data(), postB.data(), outB.data(), kBlock);
            }
            else
            {
                a.process(inA.data() + pos, preA.data(), postA.data(), outA.data(), kBlock);
                b.process(inB.data() + pos, preB.data(), postB.data(), outB.data(), kBlock);
            }
            benchmark::DoNotOptimize(outA.data());
            benchmark::DoNotOptimize(outB.data());
        }
    }
    // Counts one second of audio per iteration, though two amps are rendered in it.
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TvqTubeAmpTwo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
