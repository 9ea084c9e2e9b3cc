#include "pellonar/engine/SignalHelpers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// The anti-aliased tanh one value at a time (AdaaTanh::process), the form the tests check the
// modules' saturator lanes against (the modules themselves run it only in lanes): one second of a
// driven 220 Hz sine plus a little noise at 48 kHz, per iteration.
void PellonarAdaaTanhOneValue(benchmark::State& state)
{
    constexpr int kRate = 48000;
    std::vector<double> input(kRate);
    std::uint32_t noise = 1u;
    for (int n = 0; n < kRate; ++n)
    {
        noise = noise * 1664525u + 1013904223u;
        input[static_cast<std::size_t>(n)] =
            4.0 * std::sin(2.0 * 3.141592653589793 * 220.0 * n / kRate) + 1e-3 * static_cast<double>(noise >> 8) / 16777216.0;
    }
    pln::AdaaTanh saturator;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double x : input)
            sum += saturator.process(x);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["xRealTime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(PellonarAdaaTanhOneValue)->Unit(benchmark::kMillisecond);

} // namespace
