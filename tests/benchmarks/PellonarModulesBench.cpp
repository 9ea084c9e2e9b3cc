/*
 * Measures three rack modules one at a time. Each benchmark starts from default Settings and
 * Moment values, raises only the fields of its own module, and hands both to runModuleSecond with
 * that module's index. No state is shared between the benchmarks, so they can run alone or in any
 * order.
 */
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

using pln::bench::runModuleSecond;

// Tape, squash and pan: driven hard, with kaputt, so every stage works.
void PellonarTapeModule(benchmark::State& state)
{
    pln::Settings settings;
    settings.tapeDrive = 0.8f;
    settings.tapeWear = 0.7f;
    settings.tapeAge = 2;
    pln::Moment moment;
    moment.kaputt = 0.5f;
    // A constant seed gives repeated runs the same starting value, so their times can be compared.
    moment.seed = 1234;
    runModuleSecond(state, pln::kTape, settings, moment);
}

// Unlike the tape and pan runs, this one leaves moment.seed at its default.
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
