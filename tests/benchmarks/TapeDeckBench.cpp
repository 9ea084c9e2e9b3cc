// One stereo tape deck at 48 kHz in 512-sample blocks, with modulation on, without and with
// drive (the oversampled saturation stage costs the most). Reported as real-time factor.

#include "tapedeck/TapeDeck.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Shared body of both benchmarks; only the drive differs, so the gap between their results is the
// cost of the drive. The deck lives through all iterations and carries its state from block to
// block, while the same input block is repeated.
void runDeck (benchmark::State& state, float drive)
{
    bvx::TapeDeck deck;
    deck.settings.delayMs = 25.0f;
    deck.settings.depthMs = 3.0f;
    deck.settings.rateHz = 0.6f;
    deck.settings.wow = 0.4f;
    deck.settings.flutter = 0.3f;
    deck.settings.spread = 0.5f;
    deck.settings.drive = drive;
    deck.updateFilters();
    deck.prepare (sampleRate, 8194);

    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    // Must not be zero: the xorshift steps below would then give zero forever.
    std::uint32_t noise = 0x12345678u;
    for (int i = 0; i < blockSize; ++i)
    {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // The shift leaves 24 bits, which a float holds exactly, giving -0.5 up to just below 0.5;
        // 8388608 becomes 0.5 - 0.5 = 0.
        inL[static_cast<size_t> (i)] = static_cast<float> (noise >> 8) / 16777216.0f - 0.5f;
        inR[static_cast<size_t> (i)] = -inL[static_cast<size_t> (i)];
    }

    for (auto _ : state)
    {
        deck.process (inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        // Makes the compiler treat the output writes as visible, so they can't be dropped.
        benchmark::ClobberMemory();
    }

    state.counters["xRealTime"] = benchmark::Counter (blockSize / sampleRate * static_cast<double> (state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void TapeDeckModulation (benchmark::State& state) { runDeck (state, 0.0f); }
void TapeDeckModulationAndDrive (benchmark::State& state) { runDeck (state, 0.6f); }

} // namespace

BENCHMARK (TapeDeckModulation);
BENCHMARK (TapeDeckModulationAndDrive);
