#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// One module of a rack, fully on, over one second of 48 kHz stereo in 32-sample sub-blocks, with
// the song clock running as the engine drives it.
void runModuleSecond(benchmark::State& state, int module, const pln::Settings& settings, pln::Moment moment)
{
    const double sampleRate = 48000.0;
    const int length = 48000;

    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(sampleRate);
    std::vector<float> inLeft(length), inRight(length);
    for (int n = 0; n < length; ++n)
    {
        inLeft[static_cast<std::size_t>(n)] = 0.4f * std::sin(0.05f * static_cast<float>(n));
        inRight[static_cast<std::size_t>(n)] = 0.4f * std::sin(0.031f * static_cast<float>(n));
    }
    std::vector<float> left(length), right(length);

    for (auto _ : state)
    {
        left = inLeft; // same size: no allocation, the same music every second
        right = inRight;
        for (int pos = 0; pos < length; pos += 32)
        {
            rack->run(module, settings, left.data() + pos, right.data() + pos, 32, moment, 1.0f, 1.0f);
            moment.seconds += 32.0 / sampleRate;
            moment.ppq += 32.0 / sampleRate * 2.0;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(length) / sampleRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// Tape, squash and pan: driven hard, with kaputt, so every stage works.
void PellonarTapeModule(benchmark::State& state)
{
    pln::Settings settings;
    settings.tapeDrive = 0.8f;
    settings.tapeWear = 0.7f;
    settings.tapeAge = 2;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    moment.seed = 1234;
    runModuleSecond(state, pln::kTape, settings, moment);
}

void PellonarSquashModule(benchmark::State& state)
{
    pln::Settings settings;
    settings.squashAmount = 0.8f;
    settings.squashPump = 0.6f;
    settings.squashType = 2;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    runModuleSecond(state, pln::kSquash, settings, moment);
}

void PellonarPanModule(benchmark::State& state)
{
    pln::Settings settings;
    settings.panWidth = 1.0f;
    settings.panRate = 0;
    settings.panShape = 2;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    moment.seed = 1234;
    runModuleSecond(state, pln::kPan, settings, moment);
}

BENCHMARK(PellonarTapeModule)->Unit(benchmark::kMillisecond);
BENCHMARK(PellonarSquashModule)->Unit(benchmark::kMillisecond);
BENCHMARK(PellonarPanModule)->Unit(benchmark::kMillisecond);

} // namespace
