#pragma once

namespace slw::runs
{
// The engine's steps without a recursion from sample to sample, over a chunk of n samples (at
// most maxChunk). Each is built once per processor family with Google Highway, which picks the
// build the processor runs; every build rounds like plain scalar code, so all give the same
// samples.

inline constexpr int maxChunk = 64;

// From the clamped tide m: the clock 1024 / (factor · 0.010000001) Hz with factor 10^m (m >= 0)
// or 2^m, the line's ticks per sample (clock / lineRate) and the share of one tick, 1 / ticks.
// From the gate's log cut-off: the hiss filter's step 1 − e^(−6.2832 · min(0.7 fc, 0.4 S) / S)
// and the gate's G = k / (1 + k) with k = tan(π · min(fc, 0.45 gateRate) / gateRate).
void controls(const float* tides, const float* logCutoff, float lineRate, float sampleRate, float gateRate,
              float* clocks, float* ticks, float* perTick, float* noiseStep, float* gateG, int n) noexcept;

// The hiss from the filtered noise, the peak level and the gate's openness, and the wet gain.
void hissAndWetGain(const float* filteredNoise, const float* peaks, const float* openness, float* hiss,
                    float* wetGain, int n) noexcept;

// 2x + hiss, each channel's input to its line.
void lineInputs(const float* const* inputs, const float* hiss, float* const* out, int channels, int n) noexcept;

// The soft clipper at the given headroom, in place on each channel's run.
void drive(float* const* samples, int channels, float headroom, int n) noexcept;

// gain · (x + mix · (wet gain · wet − x)) over x in place, for each channel.
void mix(float* const* samples, const float* const* wet, const float* wetGain, const float* mixes, const float* gains,
         int channels, int n) noexcept;
} // namespace slw::runs
