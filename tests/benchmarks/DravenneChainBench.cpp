// The finishing chain with every stage active, stereo at 48 kHz in 512-sample host blocks (two
// sub-blocks of 256 each), as the processor drives it. Reported as real-time factor.

#include "dravenne/dsp/Chain.h"

#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void DravenneChainAllStages(benchmark::State& state)
{
    dvn::Chain chain;
    chain.prepare(sampleRate);
    dvn::Settings settings;
    settings.tone = 0.4f;
    settings.drive = 0.5f;
    settings.compressor = 0.6f;
    settings.chorus = 0.5f;
    settings.doubleAmount = 0.5f;
    settings.echo = 0.5f;
    settings.space = 0.8f; // reflections, room and plate all heard
    settings.compressorMix = 0.8f;
    settings.echoMix = 0.9f;
    settings.spaceMix = 0.9f;
    chain.set(settings);

    const std::vector<float> sourceLeft = cskl::test::noise(blockSize, 0x12345678u, 0.25f);
    std::vector<float> sourceRight(sourceLeft.size()), left(sourceLeft.size()), right(sourceLeft.size());
    for (std::size_t i = 0; i < sourceLeft.size(); ++i)
        sourceRight[i] = -0.8f * sourceLeft[i];

    float* channels[2] = { left.data(), right.data() };
    auto renderBlock = [&] {
        std::copy(sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy(sourceRight.begin(), sourceRight.end(), right.begin());
        chain.set(settings);
        chain.process(channels, 2, blockSize);
    };
    for (int i = 0; i < 200; ++i) // past the glides
        renderBlock();

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }

    state.counters["xRealTime"] = benchmark::Counter(blockSize / sampleRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(DravenneChainAllStages);
