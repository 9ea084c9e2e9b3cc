#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Rack.h"
#include "pellonar/engine/Settings.h"

#include "ModuleBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// One module of a rack, fully on, over one second of 48 kHz stereo in 32-sample sub-blocks.
void runModuleSecond(benchmark::State& state, int module, const pln::Settings& settings, const pln::Moment& moment)
{
    const int length = 48000;

    auto rack = std::make_unique<pln::Rack>();
    rack->prepare(pln::bench::kRate);
    std::vector<float> inLeft(length), inRight(length);
    for (int n = 0; n < length; ++n)
    {
        inLeft[static_cast<std::size_t>(n)] = 0.4f * std::sin(0.05f * static_cast<float>(n));
        inRight[static_cast<std::size_t>(n)] = 0.4f * std::sin(0.031f * static_cast<float>(n));
    }
    pln::bench::runFullyOn(state, inLeft, inRight, moment, [&](float* left, float* right, int count, const pln::Moment& now) {
        rack->run(module, settings, left, right, count, now, 1.0f, 1.0f);
    });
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
