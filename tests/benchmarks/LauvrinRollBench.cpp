#include "lauvrin/engine/BlockRender.h"

#include "LauvrinBench.h"

#include <common/DenormalGuard.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using lauvrin::bench::kHostBlock;
using lauvrin::bench::kRate;

// A whole rack of six slots through the engine and the output stage at 48 kHz stereo in 512-sample
// host blocks. Arg 0: the six slots the effect table rates costliest (crusher, ringmod, fold, pitch,
// reverse, shimmer); arg 1: the heaviest rack a roll can make in time spent (two each of shimmer,
// pitch and phaser).
void LauvrinHeaviestRoll(benchmark::State& state)
{
    const int table[2][6] = { { 1, 8, 13, 9, 14, 15 }, { 15, 15, 9, 9, 7, 7 } };
    mqe::Patch patch;
    patch.count = 6;
    for (int i = 0; i < 6; ++i)
    {
        const int type = table[state.range(0)][i];
        patch.slots[i] = { type, mqe::fxInfo(type).variants - 1, { 0.6f, 0.6f, 0.6f, 0.6f }, false };
    }
    auto engine = std::make_unique<mqe::Engine>();
    engine->sampleRate = kRate;
    for (auto& chain : engine->chains)
        chain.prepare(kRate);
    engine->chains[0].load(patch, 0.0f);
    mqe::OutputStage output;
    output.prepare(kRate);

    const int length = lauvrin::bench::kLength;
    const lauvrin::bench::Music music;
    const auto& inLeft = music.left;
    const auto& inRight = music.right;
    std::vector<float> left(inLeft.size()), right(inRight.size());
    cskl::ScopedDenormalGuard denormals;
    double ppq = 0.0;
    for (auto _ : state)
    {
        left = inLeft;
        right = inRight;
        for (int start = 0; start < length; start += kHostBlock)
        {
            mqe::renderBlock(*engine, output, left.data() + start, right.data() + start, left.data() + start,
                             right.data() + start, kHostBlock, mqe::SongPosition { 120.0, ppq, true });
            ppq += kHostBlock / 24000.0;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["xRealTime"] =
        benchmark::Counter(length / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LauvrinHeaviestRoll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
