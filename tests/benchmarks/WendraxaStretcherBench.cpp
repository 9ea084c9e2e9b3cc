// One stretcher at 48 kHz fed the way the stretch worker feeds it: 256 output frames per call
// from llround(rate x frames) input frames, on a noisy chord. Reported as real-time factor of the
// output; StretcherPriming reports the cost of a priming (reseed, transpose, seek) and of a
// priming with its first chunk, in milliseconds.

#include "wendraxa/engine/dsp/Stretcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Builds a noisy stereo chord, primes a stretcher with the start of it, then times calls that each
// yield one chunk of output. The throughput runs share one loop that tracks input consumed and
// output made, and primes again when the input runs out. The priming run instead repeats the
// priming and the first chunk, timing both with a steady clock. In both, reseed, transpose,
// seekLength and outputSeek come in that order before any process call, and the input for process
// starts right after the frames the seek took.
constexpr double sampleRate = 48000.0;

std::vector<float> chord(int frames, uint32_t seed)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int n = 0; n < frames; ++n)
    {
        // Xorshift noise step: a seed of 0 would stay 0 forever, so callers pass 1 and 2, which
        // also makes the noise differ between left and right.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const double t = n / sampleRate;
        // The top 24 bits of the seed divided by 2^23, less 1, give noise in [-1, 1). With the
        // sine gains the peak stays within 0.2 + 0.15 + 0.1 + 0.05 = 0.5.
        v[static_cast<size_t>(n)] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 220.0 * t) + 0.15 * std::sin(2.0 * M_PI * 277.2 * t)
                                                       + 0.1 * std::sin(2.0 * M_PI * 329.6 * t)
                                                       + 0.05 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return v;
}

void configure(wnd::dsp::Stretcher& s)
{
    const auto rate = static_cast<float>(sampleRate);
    // At 48 kHz these come to 5760 and 1440 frames.
    s.configure(2, static_cast<int>(0.12f * rate), static_cast<int>(0.03f * rate));
}

void runStretcher(benchmark::State& state, float rate, float semitones)
{
    wnd::dsp::Stretcher s(6167383);
    configure(s);
    const int frames = 1 << 20;
    const auto left = chord(frames, 1), right = chord(frames, 2);
    float outL[wnd::dsp::Stretcher::chunk], outR[wnd::dsp::Stretcher::chunk];
    float* output[2] = { outL, outR };

    int64_t used = 0, made = 0, seek = 0;
    // The same seed each time makes every pass over the input start alike. The seek reads the
    // first frames, so used starts at seek, not at 0.
    auto restart = [&] {
        s.reseed(6167383);
        s.setTransposeSemitones(semitones);
        seek = s.seekLength(rate);
        const float* input[2] = { left.data(), right.data() };
        s.outputSeek(input, static_cast<int>(seek));
        used = seek;
        made = 0;
    };
    restart();

    for (auto _ : state)
    {
        // The input due is worked out from the total output, not per chunk, so rounding at a
        // fractional rate cannot build up. At rate 2 with 256-frame chunks, the first call gets
        // 512 + seek - seek = 512 frames.
        const int64_t n = std::llround(static_cast<double>(rate) * static_cast<double>(made + wnd::dsp::Stretcher::chunk)) + seek - used;
        // Checked before the pointers are formed, so process cannot read past the input. Priming
        // again is kept out of the timing.
        if (used + n > frames)
        {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
            continue;
        }
        const float* input[2] = { left.data() + used, right.data() + used };
        s.process(input, static_cast<int>(n), output);
        used += n;
        made += wnd::dsp::Stretcher::chunk;
        benchmark::DoNotOptimize(outL);
        benchmark::DoNotOptimize(outR);
        benchmark::ClobberMemory();
    }

    state.counters["xRealTime"] = benchmark::Counter(wnd::dsp::Stretcher::chunk / sampleRate * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void StretcherRate1(benchmark::State& state) { runStretcher(state, 1.0f, 0.0f); }
void StretcherRate1Up7(benchmark::State& state) { runStretcher(state, 1.0f, 7.0f); }
void StretcherRate2Up7(benchmark::State& state) { runStretcher(state, 2.0f, 7.0f); }

// The priming a job or a lane does before its first chunk, and that chunk, at rate 2 and +7.
void StretcherPriming(benchmark::State& state)
{
    wnd::dsp::Stretcher s(6167383);
    configure(s);
    const auto left = chord(48000, 1), right = chord(48000, 2);
    float outL[wnd::dsp::Stretcher::chunk], outR[wnd::dsp::Stretcher::chunk];
    float* output[2] = { outL, outR };
    const float* input[2] = { left.data(), right.data() };
    double primeMs = 0.0, firstChunkMs = 0.0;

    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        s.reseed(6167383);
        s.setTransposeSemitones(7.0f);
        const int seek = s.seekLength(2.0f);
        s.outputSeek(input, seek);
        const auto t1 = std::chrono::steady_clock::now();
        const float* next[2] = { left.data() + seek, right.data() + seek };
        // 512 input frames for one 256-frame chunk is the rate of 2 that seekLength was given; the
        // two must change together.
        s.process(next, 512, output);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(outL);
        primeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        firstChunkMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["primeMs"] = primeMs / n;
    state.counters["primeAndFirstChunkMs"] = (primeMs + firstChunkMs) / n;
}

} // namespace

BENCHMARK(StretcherRate1);
BENCHMARK(StretcherRate1Up7);
BENCHMARK(StretcherRate2Up7);
BENCHMARK(StretcherPriming);
