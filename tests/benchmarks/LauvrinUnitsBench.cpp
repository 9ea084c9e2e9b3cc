#include "lauvrin/engine/Effect.h"
#include "lauvrin/engine/FxInfo.h"

#include "LauvrinBench.h"

#include <common/DenormalGuard.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using lauvrin::bench::kHostBlock;
using lauvrin::bench::kRate;
constexpr int kSubBlock = 32; // a chain runs its units on sub-blocks of at most 32 samples

// One effect unit over one second of 48 kHz stereo, in 512-sample host blocks that the unit sees
// as 32-sample calls, the song playing at 120 bpm. Values in the middle of their ranges, at the
// type's most demanding variant (the phaser's eight stages, the ping-pong delay...).
void LauvrinUnit(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const int variant = mqe::fxInfo(type).variants - 1;
    auto unit = mqe::makeEffect(type);
    unit->prepare(kRate);

    const float normalised[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float physical[4];
    for (int k = 0; k < 4; ++k)
        physical[k] = mqe::toPhysical(type, k, normalised[k]);

    const int length = lauvrin::bench::kLength;
    const lauvrin::bench::Music music;
    const auto& inLeft = music.left;
    const auto& inRight = music.right;
    std::vector<float> left(inLeft.size()), right(inRight.size());
    mqe::FxContext context { kRate, 120.0, 0.0, true };
    const double beat = mqe::beatSamples(kRate, context.bpm);

    cskl::ScopedDenormalGuard denormals;
    for (auto _ : state)
    {
        left = inLeft;
        right = inRight;
        for (int block = 0; block < length; block += kHostBlock)
            for (int start = block; start < block + kHostBlock; start += kSubBlock)
            {
                unit->process(left.data() + start, right.data() + start, kSubBlock, physical, normalised, variant, context);
                context.ppq += kSubBlock / beat;
            }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetLabel(mqe::fxInfo(type).name);
    state.counters["xRealTime"] =
        benchmark::Counter(length / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LauvrinUnit)->DenseRange(0, mqe::kNumTypes - 1)->Unit(benchmark::kMicrosecond);
} // namespace
