#pragma once

#include "BitSelect.h"
#include "FastSine.h"
#include "Xorshift32.h"

#include <cstdint>

namespace bvx
{

// The deck's slow delay modulation: a sine, triangle or random (raised-cosine glide to a
// new target every half cycle) oscillator with a right-channel phase offset, and an 80 ms
// crossfade whenever the shape changes so the delay never jumps.
class TapeLfo
{
public:
    enum Shape { sine = 0, triangle = 1, random = 2 };

    static constexpr int maxRun = 128;

    // Seeds the two random streams from the deck seed and sets the crossfade length.
    void prepare (double sampleRate, std::uint32_t seed) noexcept;

    // Phase 0, no crossfade, the random streams back where prepare left them.
    void reset (int newShape) noexcept;

    // The phase advance per sample for a rate in hertz (clamped to 0..20 Hz).
    float phaseStep (float rateHz) const noexcept;

    // The next n <= maxRun values. Each sample takes the requested shape (starting a
    // crossfade on a change), advances the phase by step and at each half cycle moves the
    // random streams to new targets; spread[i] is the right channel's smoothed spread.
    // right may be null when only the left value is wanted; when no value is wanted (the
    // depth is 0) only the oscillator moves on and the values are zeroed.
    void render (int requestedShape, float step, const float* spread, float* left, float* right, int n,
                 bool wanted) noexcept;

private:
    // Per-sample state captured by the sequential pass, for the shape evaluation.
    struct Run
    {
        float phase[maxRun], half[maxRun], fade[maxRun];
        float previousL[maxRun], currentL[maxRun], previousR[maxRun], currentR[maxRun];
    };

    // Values of shape s for the run, into left (and right when not null).
    static void shapeValues (int s, const Run& run, const float* spread, float* left, float* right, int n) noexcept;

    double sampleRate = 48000.0;
    std::uint32_t randomStateL = 0x9E3779B9u, randomStateR = 0x9E3779B9u;
    float lfoPhase = 0.0f;
    float previousRandomL = 0.0f, currentRandomL = 0.0f;
    float previousRandomR = 0.0f, currentRandomR = 0.0f;
    float shapeFade = 1.0f;
    float shapeFadeStep = 0.001f;
    int halfCycle = 0;
    int shape = sine, previousShape = sine;

    // The random states as prepare left them, so that every reset repeats the same sequence.
    std::uint32_t preparedStateL = 0x9E3779B9u, preparedStateR = 0x9E3779B9u;

    Run run;
};

} // namespace bvx
