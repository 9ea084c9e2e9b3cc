// Real-time factors of the Pellonar reverbs and the rotary speaker at 48 kHz.
#include "pellonar/engine/DopplerLine.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Plate.h"
#include "pellonar/engine/Room.h"
#include "pellonar/engine/Rotary.h"
#include "pellonar/engine/RotorModule.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SpaceModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;
constexpr int kBlock = 4800; // samples per iteration: 0.1 s of audio

std::vector<float> benchNoise(int n, std::uint32_t seed)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        x = static_cast<float>(seed / 4294967295.0 * 2.0 - 1.0) * 0.5f;
    }
    return v;
}

void reportRealTime(benchmark::State& state)
{
    state.counters["xRealTime"] = benchmark::Counter(kBlock / kRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

// The largest plate (the "Plate" kind) with a 6 s decay, damping and line modulation, in runs of
// 32 samples as the space module drives it.
void PlnPlate(benchmark::State& state)
{
    pln::Plate plate;
    plate.prepare(kRate, 1.0f, 2.0f, 8500.0f, 0.5f);
    for (int i = 0; i < pln::Plate::kLines; ++i)
        plate.gain[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(10.0, -3.0 * plate.lineLength(i) / (6.0 * kRate)));
    plate.dampMix = 0.13f;
    const std::vector<float> input = benchNoise(kBlock, 1u);
    std::vector<float> left(kBlock), right(kBlock), t(kSubBlock);
    for (int n = 0; n < kSubBlock; ++n)
        t[static_cast<std::size_t>(n)] = static_cast<float>(n) / kSubBlock;
    for (auto _ : state)
    {
        for (int start = 0; start < kBlock; start += kSubBlock)
        {
            for (int i = 0; i < pln::Plate::kLines; ++i)
            {
                const std::size_t k = static_cast<std::size_t>(i);
                plate.modOld[k] = plate.modNew[k];
                plate.modNew[k] = 10.0f * std::sin(0.001f * static_cast<float>(start) + static_cast<float>(i));
            }
            const auto at = static_cast<std::size_t>(start);
            plate.process(input.data() + at, t.data(), left.data() + at, right.data() + at, kSubBlock);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealTime(state);
}
BENCHMARK(PlnPlate);

void TvqRoom(benchmark::State& state)
{
    tvq::Room room;
    room.prepare(kRate);
    room.setDecay(0.26f);
    room.reset();
    const std::vector<float> input = benchNoise(kBlock, 2u);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
    {
        for (std::size_t n = 0; n < input.size(); ++n)
            room.process(input[n], left[n], right[n]);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealTime(state);
}
BENCHMARK(TvqRoom);

// The room in 32-sample blocks, as the rotary speaker drives it.
void TvqRoomBlocks(benchmark::State& state)
{
    tvq::Room room;
    room.prepare(kRate);
    room.setDecay(0.26f);
    room.reset();
    const std::vector<float> input = benchNoise(kBlock, 2u);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
    {
        for (int start = 0; start < kBlock; start += kSubBlock)
            room.process(input.data() + start, left.data() + start, right.data() + start, kSubBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealTime(state);
}
BENCHMARK(TvqRoomBlocks);

// The rotary speaker as the rotor module drives it: stereo, settings handed over per 32-sample
// sub-block, fast rotors, moderate drive and the room on.
void TvqRotary(benchmark::State& state)
{
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    tvq::Settings settings;
    settings.speed = 2;
    settings.drive = 0.5f;
    settings.room = 0.2f;
    rotary.setSettings(settings);
    rotary.reset();
    const std::vector<float> inLeft = benchNoise(kBlock, 3u), inRight = benchNoise(kBlock, 4u);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
    {
        for (int start = 0; start < kBlock; start += kSubBlock)
        {
            rotary.setSettings(settings);
            rotary.process(inLeft.data() + start, inRight.data() + start, left.data() + start, right.data() + start, kSubBlock);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealTime(state);
}
BENCHMARK(TvqRotary);

// The rotary's Doppler line alone: 32-sample pushes, each followed by eight paths' reads of its
// samples at delays that swing as the fast horn's do (about 21 samples at 6.7 Hz: at most two
// hundredths of a sample per sample), `kGroup` samples per read.
template <int kGroup>
void TvqDopplerReads(benchmark::State& state)
{
    constexpr int kPaths = 8;
    tvq::DopplerLine line;
    line.allocate(256, kSubBlock);
    const std::vector<float> input = benchNoise(kBlock, 8u);
    std::vector<float> delays(static_cast<std::size_t>(kBlock * kPaths));
    for (int n = 0; n < kBlock; ++n)
        for (int p = 0; p < kPaths; ++p)
            delays[static_cast<std::size_t>(p * kBlock + n)] =
                static_cast<float>(60.0 + 21.0 * std::sin(2.0 * 3.14159265358979 * 6.7 * n / kRate + 0.8 * p) + 9.0 * p);
    float out[kGroup];
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int start = 0; start < kBlock; start += kSubBlock)
        {
            const int write = line.writeIndex();
            line.push(input.data() + start, kSubBlock);
            for (int p = 0; p < kPaths; ++p)
                for (int n = 0; n < kSubBlock; n += kGroup)
                {
                    const float* d = delays.data() + p * kBlock + start + n;
                    if constexpr (kGroup == 16)
                        line.readSixteen(write + n + 1, d, out);
                    else
                        line.readEight(write + n + 1, d, out);
                    sum += out[0] + out[kGroup - 1];
                }
        }
        benchmark::DoNotOptimize(sum);
    }
    reportRealTime(state);
}
BENCHMARK_TEMPLATE(TvqDopplerReads, 8);
BENCHMARK_TEMPLATE(TvqDopplerReads, 16);

// A module of the rack fully on, stereo, in 32-sample sub-blocks with the seconds clock running.
template <typename Module>
void runModule(benchmark::State& state, Module& module, const pln::Settings& settings)
{
    pln::Moment moment;
    const std::vector<float> inLeft = benchNoise(kBlock, 5u), inRight = benchNoise(kBlock, 6u);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
    {
        left = inLeft;
        right = inRight;
        for (int start = 0; start < kBlock; start += kSubBlock)
        {
            module.run(settings, left.data() + start, right.data() + start, kSubBlock, moment, 1.0f, 1.0f);
            moment.seconds += kSubBlock / kRate;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealTime(state);
}

// The space module with the largest kind (Plate) at full size.
void PlnSpaceModule(benchmark::State& state)
{
    auto space = std::make_unique<pln::SpaceState>();
    space->prepare(kRate);
    pln::Settings settings;
    settings.spaceType = 2;
    settings.spaceSize = 1.0f;
    settings.spaceMix = 0.5f;
    runModule(state, *space, settings);
}
BENCHMARK(PlnSpaceModule);

// The space module with the engine's default kind (Box) at half size.
void PlnSpaceModuleBox(benchmark::State& state)
{
    auto space = std::make_unique<pln::SpaceState>();
    space->prepare(kRate);
    pln::Settings settings;
    settings.spaceType = 0;
    settings.spaceSize = 0.5f;
    settings.spaceMix = 0.5f;
    runModule(state, *space, settings);
}
BENCHMARK(PlnSpaceModuleBox);

// The space module during a kind change, when two plates run.
void PlnSpaceModuleCrossfade(benchmark::State& state)
{
    auto space = std::make_unique<pln::SpaceState>();
    space->prepare(kRate);
    pln::Settings settings;
    settings.spaceSize = 1.0f;
    pln::Moment moment;
    std::vector<float> left(kSubBlock), right(kSubBlock);
    const std::vector<float> input = benchNoise(kSubBlock, 7u);
    int block = 0;
    for (auto _ : state)
    {
        for (int start = 0; start < kBlock; start += kSubBlock, ++block)
        {
            settings.spaceType = (block / 120) % 2 == 0 ? 1 : 2; // a new kind as each 80 ms fade ends
            left = input;
            right = input;
            space->run(settings, left.data(), right.data(), kSubBlock, moment, 1.0f, 1.0f);
            moment.seconds += kSubBlock / kRate;
        }
        benchmark::DoNotOptimize(left.data());
    }
    reportRealTime(state);
}
BENCHMARK(PlnSpaceModuleCrossfade);

// The rotor module: the rotary speaker plus the latency lines and the crossfade.
void PlnRotorModule(benchmark::State& state)
{
    auto rotor = std::make_unique<pln::RotorState>();
    rotor->prepare(kRate);
    pln::Settings settings;
    settings.rotorSpeed = 2;
    settings.rotorDrive = 0.5f;
    runModule(state, *rotor, settings);
}
BENCHMARK(PlnRotorModule);

} // namespace
