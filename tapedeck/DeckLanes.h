#pragma once

#include "TapeSaturation.h"

namespace bvx::lanes
{

// The deck's loops that run across a chunk with no dependence from one sample to the next.
// Each is built once per processor family with Google Highway and called through its dynamic
// dispatch, which picks the widest build the processor runs. Every build does the operations of
// the one-sample-at-a-time code in the same order with the same rounding (no fused multiply-add),
// so all builds give the same samples.

// One channel of the oversampled curve over a run: up holds 24 samples of history followed by the
// n early taps; even and odd hold 24 samples of history each, followed by room for n. Fills even
// and odd with the shaped phases and shaped with the down-sampled result.
void oversampleShape (const SaturationCurve& curve, const float* up, float* even, float* odd, float* shaped, int n) noexcept;

// Read positions delaySamples + offset clamped to 0..lastPosition, split into whole and
// fraction; returns the largest whole position (0 when n is 0).
int locateTaps (const float* delaySamples, float offset, float lastPosition, int* whole, float* fraction, int n) noexcept;

// The 4-point Catmull-Rom read from the four neighbours of each read position (newer is used only
// when the read is not at the newest sample).
void interpolateTaps (const int* whole, const float* fraction, const float* newer, const float* y0, const float* older,
                      const float* oldest, float* out, int n) noexcept;

// The same read straight from a delay line (length mask + 1) whose sample i of the chunk was
// written at (firstWrite + i) & mask. The caller makes sure no read reaches a position written
// later in the chunk.
void readRing (const float* ring, int mask, int firstWrite, const int* whole, const float* fraction, float* out,
               int n) noexcept;

// Delay in samples of the left channel: (delay + depth lfo + 1.5 wow wowValue + 0.12 flutter
// flutterValue) samplesPerMs, never below 0.
struct DelayInputs
{
    const float *delay, *depth, *wow, *flutter;
};
void leftDelay (const DelayInputs& in, const float* lfo, const float* wowValue, const float* flutterValue,
                float samplesPerMs, float* out, int n) noexcept;

// The right channel's: its wow and flutter blend from the left's values towards its own by spread.
void rightDelay (const DelayInputs& in, const float* lfo, const float* spread, const float* wowLeft,
                 const float* wowRight, const float* flutterLeft, const float* flutterRight, float samplesPerMs,
                 float* out, int n) noexcept;

// Wow glide: start + (0.5 - 0.5 cos (pi count / length)) (target - start).
void wowGlide (const float* start, const float* target, const float* count, const float* length, float* out,
               int n) noexcept;

// Flutter: level (0.5 sin (2 pi phase1) + 0.3 sin (2 pi phase2) + noise), clamped to -1..1.
void flutterWave (const float* level, const float* phase1, const float* phase2, const float* noise, float* out,
                  int n) noexcept;

// The oscillator's shapes (TapeLfo::Shape). sine and triangle: of phase, the right channel's
// advanced by half the spread. random: a raised-cosine glide from previous to current each
// half cycle; the right channel moves from the left's value towards its own by spread.
struct LfoRun
{
    const float *phase, *half, *previousL, *currentL, *previousR, *currentR;
};
void lfoShape (int shape, const LfoRun& run, const float* spread, float* left, float* right, int n) noexcept;

// The recursive filters of one or two channels (channels), side by side in one lane each; n is
// at most TapeSaturation::maxRun. The saturation's finish over a run where it is active: the
// emphasis low-pass on what the curve added (shaped - io), the head bump on the whole, faded in
// against the clean io by mix.
void finishSaturation (Biquad* const* emphasis, Biquad* const* bump, float* const* io, const float* const* shaped,
                       const float* mix, int channels, int n) noexcept;

// The low cut and high cut (each faded in by its mix) and the gain.
void cutAndGain (Biquad* const* lowCut, Biquad* const* highCut, float* const* io, const float* lowCutMix,
                 const float* highCutMix, const float* gain, int channels, int n) noexcept;

} // namespace bvx::lanes
