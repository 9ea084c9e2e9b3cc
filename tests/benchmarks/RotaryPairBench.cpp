/*
 * Compares two ways of running a pair of rotary speakers on the same input: two separate process
 * calls, or one processPair call. Both speakers are prepared, given their settings and reset
 * before timing starts. The benchmark argument then picks the path, while the noise, settings and
 * chunk length stay equal, so a difference in time comes from the call used.
 */
#include "pellonar/engine/Rotary.h"

#include "ModuleBench.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Two rotary speakers over one second at 48 kHz in 32-sample calls, as the engine's two racks run
// them (stereo, fast and slow rotors, moderate drive, the room on): one after the other (0), or as
// a pair (1).
void TvqRotaryTwo(benchmark::State& state)
{
    const bool paired = state.range(0) == 1;
    constexpr int kLength = 48000;
    constexpr int kBlock = tvq::Rotary::kChunk;
    const std::vector<float> leftA = pln::bench::noise(kLength, 1u), rightA = pln::bench::noise(kLength, 2u);
    const std::vector<float> leftB = pln::bench::noise(kLength, 3u), rightB = pln::bench::noise(kLength, 4u);
    // One chunk long: each call overwrites the previous output, which is never read back.
    std::vector<float> outLeftA(kBlock), outRightA(kBlock), outLeftB(kBlock), outRightB(kBlock);
    tvq::Settings settingsA;
    settingsA.speed = 2;
    settingsA.drive = 0.5f;
    settingsA.room = 0.2f;
    // B starts as a copy of A and then differs in speed and drive, so the pair is timed with
    // unequal settings; the room amount stays the same.
    tvq::Settings settingsB = settingsA;
    settingsB.speed = 0;
    settingsB.drive = 0.3f;
    tvq::Rotary a, b;
    a.prepare(pln::bench::kRate);
    b.prepare(pln::bench::kRate);
    a.setSettings(settingsA);
    b.setSettings(settingsB);
    a.reset();
    b.reset();
    for (auto _ : state)
    {
        // Takes whole chunks only; a remainder shorter than kBlock would be left out.
        for (int pos = 0; pos + kBlock <= kLength; pos += kBlock)
        {
            // Handed over again for every chunk, inside the timed loop, so this cost counts in
            // both variants.
            a.setSettings(settingsA);
            b.setSettings(settingsB);
            if (paired)
            {
                tvq::Rotary::processPair(a, leftA.data() + pos, rightA.data() + pos, outLeftA.data(), outRightA.data(),
                                         b, leftB.data() + pos, rightB.data() + pos, outLeftB.data(), outRightB.data(),
                                         kBlock);
            }
            else
            {
                a.process(leftA.data() + pos, rightA.data() + pos, outLeftA.data(), outRightA.data(), kBlock);
                b.process(leftB.data() + pos, rightB.data() + pos, outLeftB.data(), outRightB.data(), kBlock);
            }
            benchmark::DoNotOptimize(outLeftA.data());
            benchmark::DoNotOptimize(outLeftB.data());
        }
    }
    // An iteration is one second of audio, so 50 iterations in half a second report 100, for both
    // speakers together.
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TvqRotaryTwo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
