#pragma once

#include "Biquad.h"
#include "Ramp.h"

namespace dvn
{

// The third stage: a feed-forward compressor whose one amount sets threshold, ratio, knee,
// attack, release and make-up together. The release slows with the programme's density, the
// make-up follows a slow envelope (held in quiet passages), a touch of even harmonics rides on
// heavy settings, and a mix blends the result against the dry signal. Settled at amount 0 it
// is left out.
class Compressor
{
public:
    void prepare(double sampleRate);
    void clear() noexcept;

    // In place on channel 0 and, when given, channel 1 (1..256 samples).
    void process(float* left, float* right, int numSamples) noexcept;

    Ramp amount, mix;

    // The deepest envelope value (dB, 0 or below) of the last process call; 0 while left out.
    float gainReductionDb = 0.0f;

    // The curve derived for an amount, as the envelope follows it.
    struct Curve
    {
        float attack, knee, releaseScale, threshold, ratio, even, floor, makeUpFactor;
    };
    Curve curve() const noexcept
    {
        return { attack, knee, releaseScale, threshold, ratio, even, floorDb, makeUpFactor };
    }
    // The static gain change (dB, 0 or below) for a detector level.
    float staticGainDb(float level) const noexcept;

    // Samples taken in one go: the sidechain's levels of a stretch first, then its envelope, then
    // its audio.
    static constexpr int stretch = 64;

private:
    void derive(float amountValue) noexcept;
    // The static curve for a level `over` dB above the threshold.
    float gainChangeDb(float over) const noexcept;
    void processStretch(float* left, float* right, int n) noexcept;

    // Per-sample values of a stretch; they reach whole vectors past it (sixteen floats at most).
    struct Rows
    {
        static constexpr int length = stretch + 16;
        alignas(64) float levelDb[length] = {};
        alignas(64) float detectorDb[length] = {};
        alignas(64) float gain[length] = {};
    };

    double sampleRate = 48000.0;
    float envelope = 0.0f, programme = 0.0f, slowEnvelope = 0.0f, detector = 0.0f;
    float attack = 0.0f, attack10ms = 0.0f, attack2ms = 0.0f;
    float knee = 12.0f, releaseScale = 1.0f;
    float programmeCoefficient = 0.0f, slowCoefficient = 0.0f, detectorCoefficient = 0.0f;
    float lastAmount = -1.0f;
    float threshold = -10.0f, ratio = 1.6f, even = 0.0f, floorDb = -14.0f, makeUpFactor = 1.0f;
    float slopeAbove = 1.0f / 1.6f - 1.0f; // the static curve's slope above the knee, 1 / ratio - 1
    Biquad sidechain;
    float dcCoefficient = 0.0f, dcState[2] = {};
    float stretchDeepest = 0.0f;
    // The release coefficient at the programme level p and its slope there, the programme level
    // before the last sample and the target it moved toward in it, and the samples until the
    // release is taken again (0: at the next sample).
    struct ReleaseAnchor
    {
        float p = 0.0f, release = 0.0f, slope = 0.0f, previousP = 0.0f, target = 0.0f;
        int countdown = 0;
    };
    ReleaseAnchor releaseAnchor;
    Rows rows;
    float evens[stretch] = {};
};

} // namespace dvn
