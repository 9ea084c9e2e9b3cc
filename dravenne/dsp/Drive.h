#pragma once

#include "Biquad.h"
#include "Ramp.h"

namespace dvn
{

// The second stage: a biased tanh saturator between a low-shelf cut and boost, anti-aliased by
// its first antiderivative, darkened as the drive rises and matched in loudness to its input.
// It fades in over the first tenth of the drive; settled at exactly 0 it is left out.
class Drive
{
public:
    static constexpr int chunk = 32;

    void prepare(double sampleRate);
    // Forgets the signal: filters, antiderivative memory, powers; the auto gain returns to 1.
    void clear() noexcept;

    // Coefficients for the drive value; nothing to do when it is the value last used.
    void update(float drive) noexcept;

    // In place on channel 0 and, when given, channel 1 (1..256 samples).
    void process(float* left, float* right, int numSamples) noexcept;

    // What the blend reads: the share of the saturated signal and its loudness-matching gain.
    float wetAmount() const noexcept { return wet; }
    float autoGain() const noexcept { return gain; }

    Ramp ramp;

private:
    // The shaper's working rows for one chunk: index 0 holds the sample before it, and the rows
    // reach whole vectors past the chunk (eight doubles at most).
    struct Scratch
    {
        static constexpr int length = chunk + 1 + 8;
        alignas(64) double input[length] = {};
        alignas(64) double antiderivative[length] = {};
        alignas(64) double slope[length] = {};
    };
    // What finishing a chunk reads of the coefficients derived for it.
    struct Finish
    {
        Biquad post[2], low[2];
        double bias;
        float tanhBias, normalisation, wet;
    };

    // The pre-shelf and pre-gain of a chunk of each channel into rows[channel].input[1..n].
    void preShelfChunk(Scratch* rows, float* const* channels, int numChannels, int start, int n) noexcept;
    // The antiderivative of the chunk's pre-gained inputs and its slopes.
    void antiderivativeOf(Scratch* rows, int numChannels, int n) noexcept;
    // The shaper's output, post-shelf, low-pass and DC removal, then the auto gain and the blend
    // with the dry signal, in place; with `withNext`, the next chunk's pre-shelf alongside.
    template <bool withNext>
    void finishChunk(const Scratch* rows, const Finish& f, float* const* channels, int numChannels, int start, int n,
                     Scratch* nextRows, int nextStart, int nextLength) noexcept;

    double sampleRate = 48000.0;
    Biquad preShelf[2], postShelf[2], lowPass[2];
    float dcCoefficient = 0.0f, dcState[2] = {};
    double previousInput[2] = {}, previousAntiderivative[2] = {};
    double bias = 0.0;
    float preGain = 1.0f, tanhBias = 0.0f, normalisation = 1.0f, wet = 0.0f;
    float lastDrive = -1.0f;
    float dryPower = 0.0f, wetPower = 0.0f, gain = 1.0f;
    float powerCoefficient = 0.0f, gainCoefficient = 0.0f;
    bool active = false;
    Scratch scratch[2][2]; // two chunks' rows, each of two channels
};

} // namespace dvn
