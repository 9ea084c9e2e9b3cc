/*
 * Times Engine::processBlock on a fixed second of sines, fed block by block through work buffers
 * while the song position moves on. Besides the real-time factor it reports how many racks are not
 * idle at the end, which shows whether the one-rack or two-rack case was really measured.
 */
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Engine.h"
#include "pellonar/engine/HostTime.h"
#include "pellonar/engine/Settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// The whole engine through its block driver: 48 kHz stereo in host blocks of 512 samples, all
// eight modules on in both sounds. Argument 1: two racks blending (different chain orders at
// morph 0.5, so both racks run all the time); 0: one rack.
void PellonarEngineBlocks(benchmark::State& state)
{
    const bool twoRacks = state.range(0) == 1;
    const double sampleRate = 48000.0;
    const int blockSize = 512;
    const int length = 48000;

    pln::Settings settings;
    for (const auto field : pln::kModuleSwitch)
        settings.*field = true;
    settings.order = pln::law::defaultOrder();
    settings.morph = 0.5f;
    // Copied after the switches are set, so the second sound also has every module on and differs
    // only in the fields below.
    pln::Settings other = settings;
    other.order = 40319;
    other.spaceType = 2;
    other.echoTime = 3;

    auto engine = std::make_unique<pln::Engine>();
    if (twoRacks)
        engine->offerOther(other, 0, true);
    engine->prepare(sampleRate, blockSize, settings);

    std::vector<float> left(length), right(length);
    for (int n = 0; n < length; ++n)
    {
        left[static_cast<std::size_t>(n)] = 0.3f * std::sin(0.05f * static_cast<float>(n)) + 0.05f * std::sin(1.3f * n);
        right[static_cast<std::size_t>(n)] = 0.3f * std::sin(0.031f * static_cast<float>(n)) + 0.05f * std::sin(1.7f * n);
    }
    // The engine gets writable channel pointers, so each block is copied here and the source stays
    // the same for every iteration.
    std::vector<float> workLeft(blockSize), workRight(blockSize);

    pln::HostTime time;
    time.tempoKnown = true;
    time.bpm = 120.0;
    time.ppqKnown = true;
    time.playing = true;

    for (auto _ : state)
    {
        // Only whole blocks run: 48000 / 512 gives 93, so the last 384 samples are skipped.
        for (int pos = 0; pos + blockSize <= length; pos += blockSize)
        {
            std::copy_n(left.data() + pos, blockSize, workLeft.data());
            std::copy_n(right.data() + pos, blockSize, workRight.data());
            float* channels[2] = {workLeft.data(), workRight.data()};
            engine->processBlock(channels, 2, blockSize, 2, 2, settings, time);
            time.ppq += blockSize / sampleRate * 2.0;
            benchmark::DoNotOptimize(workLeft.data());
            benchmark::DoNotOptimize(workRight.data());
        }
    }
    // The integer division comes first, to count just the audio processed: 93 * 512 = 47616
    // samples, or 0.992 s.
    const double seconds = (length / blockSize) * blockSize / sampleRate;
    state.counters["xRealTime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["racksRunning"] = static_cast<double>(!engine->racks[0].idle + !engine->racks[1].idle);
}

BENCHMARK(PellonarEngineBlocks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
