// The space reverb alone at 48 kHz, 256-sample sub-blocks as the chain hands them over, at an
// amount where reflections, room and plate all sound, and while the amount sweeps (coefficients
// and glides at work). Reported as real-time factor.

#include "dravenne/dsp/Space.h"

#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int subBlock = 256;

void runSpace(benchmark::State& state, bool sweep)
{
    dvn::Space space;
    space.prepare(sampleRate);
    space.ramp.setTarget(0.8f);

    const std::vector<float> send = cskl::test::noise(subBlock, 0x2468ACEu, 0.25f);
    std::vector<float> left(subBlock), right(subBlock);
    for (int i = 0; i < 400; ++i) // past the glides
        space.process(send.data(), left.data(), right.data(), subBlock);

    int block = 0;
    for (auto _ : state)
    {
        if (sweep && ++block % 8 == 0) // a new amount every 2048 samples, between room and plate
            space.ramp.setTarget(block % 16 == 0 ? 0.3f : 0.8f);
        space.process(send.data(), left.data(), right.data(), subBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }

    state.counters["xRealTime"] = benchmark::Counter(subBlock / sampleRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void DravenneSpaceSettled(benchmark::State& state)
{
    runSpace(state, false);
}

void DravenneSpaceSweeping(benchmark::State& state)
{
    runSpace(state, true);
}

} // namespace

BENCHMARK(DravenneSpaceSettled);
BENCHMARK(DravenneSpaceSweeping);
