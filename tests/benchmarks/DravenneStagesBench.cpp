// The finishing chain's own stages one by one, at the settings of the whole-chain benchmark:
// stereo at 48 kHz in sub-blocks of 256, as the chain runs them. Reported as real-time factor.

#include "dravenne/dsp/ChorusEngine.h"
#include "dravenne/dsp/Compressor.h"
#include "dravenne/dsp/Drive.h"
#include "dravenne/dsp/Echo.h"
#include "dravenne/dsp/Tone.h"

#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int subBlock = 256;

// Keeps untouched noise beside the working buffers, because the in-line stages write their result
// over their input. The sources must stay declared before left and right, which are initialised as
// copies of them.
struct StereoBlock
{
    std::vector<float> sourceLeft = cskl::test::noise(subBlock, 0x12345678u, 0.25f);
    std::vector<float> sourceRight = cskl::test::noise(subBlock, 0x9abcdefu, 0.25f);
    std::vector<float> left = sourceLeft, right = sourceRight;

    // The sizes match, so this only copies and never allocates. It runs inside the timed loop, so
    // its small cost is part of the reported figure.
    void refill()
    {
        std::copy(sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy(sourceRight.begin(), sourceRight.end(), right.begin());
    }
};

void reportRate(benchmark::State& state)
{
    // Each iteration stands for 256 / 48000 s, about 5.33 ms of audio, and kIsRate divides the
    // total by the measured time. For example, 1000 iterations in 0.1 s report about 53.
    state.counters["xRealTime"] = benchmark::Counter(subBlock / sampleRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// An in-line stage (tone, drive, compressor) on both channels, past its glides.
template <typename Stage, typename Setup>
void runInLine(benchmark::State& state, Setup setup)
{
    auto stage = std::make_unique<Stage>();
    stage->prepare(sampleRate);
    // Setup comes before the warm-up, so that the untimed blocks below carry the glides to these
    // targets.
    setup(*stage);
    StereoBlock block;
    // 400 blocks of 256 samples are 102400 samples, about 2.1 s of audio, left out of the timing.
    for (int i = 0; i < 400; ++i)
    {
        block.refill();
        stage->process(block.left.data(), block.right.data(), subBlock);
    }
    for (auto _ : state)
    {
        block.refill();
        stage->process(block.left.data(), block.right.data(), subBlock);
        // These calls make the compiler treat the output as used, so it cannot drop the
        // processing.
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void DravenneStageTone(benchmark::State& state)
{
    runInLine<dvn::Tone>(state, [](dvn::Tone& s) { s.ramp.setTarget(0.4f); });
}

void DravenneStageDrive(benchmark::State& state)
{
    runInLine<dvn::Drive>(state, [](dvn::Drive& s) { s.ramp.setTarget(0.5f); });
}

void DravenneStageCompressor(benchmark::State& state)
{
    runInLine<dvn::Compressor>(state, [](dvn::Compressor& s) {
        s.amount.setTarget(0.6f);
        s.mix.setTarget(0.8f);
    });
}

// The two chorus voices over the mono sum.
void DravenneStageChorus(benchmark::State& state)
{
    auto first = std::make_unique<Yenvaro::ChorusEngine>(), second = std::make_unique<Yenvaro::ChorusEngine>();
    // Different seeds and a quarter offset in start phase keep the two voices from being set up
    // identically.
    first->seed = 0x9E3779B9u;
    second->seed = 0x85EBCA6Bu;
    second->startPhase = 0.25f;
    first->amount = second->amount = 0.5f;
    first->prepare(sampleRate);
    second->prepare(sampleRate);
    const auto mono = cskl::test::noise(subBlock, 0x12345678u, 0.25f);
    std::vector<float> wet1(subBlock), wet2(subBlock), amount(subBlock);
    for (auto _ : state)
    {
        // The input is read through a const pointer and the wet signals go to their own buffers,
        // so no refill is needed between iterations.
        Yenvaro::ChorusEngine::processPair(*first, *second, mono.data(), wet1.data(), wet2.data(), amount.data(), subBlock);
        benchmark::DoNotOptimize(wet1.data());
        benchmark::DoNotOptimize(wet2.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void DravenneStageEcho(benchmark::State& state)
{
    auto echo = std::make_unique<dvn::Echo>();
    echo->prepare(sampleRate);
    echo->ramp.setTarget(0.5f);
    const auto send = cskl::test::noise(subBlock, 0x12345678u, 0.25f);
    std::vector<float> out(subBlock);
    // The same untimed warm-up as in runInLine; the echo also writes to a separate buffer, so the
    // send stays unchanged.
    for (int i = 0; i < 400; ++i)
        echo->process(send.data(), out.data(), subBlock);
    for (auto _ : state)
    {
        echo->process(send.data(), out.data(), subBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

} // namespace

BENCHMARK(DravenneStageTone);
BENCHMARK(DravenneStageDrive);
BENCHMARK(DravenneStageCompressor);
BENCHMARK(DravenneStageChorus);
BENCHMARK(DravenneStageEcho);
