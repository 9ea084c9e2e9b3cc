// Real-time factors of the Pellonar phase, filter and echo modules: 48 kHz stereo, 32-sample
// sub-blocks, each module fully on, with the song playing at 120 bpm.
#include "pellonar/engine/EchoModule.h"
#include "pellonar/engine/FilterModule.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/PhaseModule.h"
#include "pellonar/engine/Settings.h"

#include "ModuleBench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using pln::bench::kRate;
constexpr int kBlock = 4800; // samples per iteration: 0.1 s of audio

template <typename Module>
void runModule(benchmark::State& state, Module& module, const pln::Settings& settings, const pln::Moment& moment)
{
    pln::bench::runFullyOn(state, pln::bench::noise(kBlock, 1u), pln::bench::noise(kBlock, 2u), moment,
                           [&](float* left, float* right, int count, const pln::Moment& now) {
                               module.run(settings, left, right, count, now, 1.0f, 1.0f);
                           });
}

// The phaser at full depth with some kaputt (six all-pass stages per channel and sample).
void PlnPhaseModule(benchmark::State& state)
{
    auto phase = std::make_unique<pln::PhaseState>();
    phase->prepare(kRate);
    pln::Settings settings;
    settings.phaseDepth = 1.0f;
    settings.phaseType = 0;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    runModule(state, *phase, settings, moment);
}
BENCHMARK(PlnPhaseModule);

// The band pass moved by the bars, with kaputt driving the saturator.
void PlnFilterModule(benchmark::State& state)
{
    auto filter = std::make_unique<pln::FilterState>();
    filter->prepare(kRate);
    pln::Settings settings;
    settings.filterType = 1;
    settings.filterMove = 0.5f;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    runModule(state, *filter, settings, moment);
}
BENCHMARK(PlnFilterModule);

// The echo in Autopan (one sine-cosine pair per sample) with repeats and kaputt.
void PlnEchoModule(benchmark::State& state)
{
    auto echo = std::make_unique<pln::EchoState>();
    echo->prepare(kRate);
    pln::Settings settings;
    settings.echoStereo = 1;
    settings.echoTime = 5;
    settings.echoRepeats = 0.6f;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    runModule(state, *echo, settings, moment);
}
BENCHMARK(PlnEchoModule);

} // namespace
