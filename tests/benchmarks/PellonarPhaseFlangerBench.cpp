// Real-time factor of the Pellonar phase module as a flanger: 48 kHz stereo, 32-sample
// sub-blocks, fully on, with the song playing at 120 bpm.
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

// The flanger at full depth with some kaputt (an interpolated line read per channel and sample).
void PlnPhaseModuleFlanger(benchmark::State& state)
{
    auto phase = std::make_unique<pln::PhaseState>();
    phase->prepare(pln::bench::kRate);
    pln::Settings settings;
    settings.phaseDepth = 1.0f;
    settings.phaseType = 1;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    pln::bench::runFullyOn(state, pln::bench::noise(4800, 1u), pln::bench::noise(4800, 2u), moment,
                           [&](float* left, float* right, int count, const pln::Moment& now) {
                               phase->run(settings, left, right, count, now, 1.0f, 1.0f);
                           });
}
BENCHMARK(PlnPhaseModuleFlanger);

} // namespace
