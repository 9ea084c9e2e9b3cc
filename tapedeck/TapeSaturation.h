#pragma once

#include "Biquad.h"
#include "FastTanh.h"

#include <array>

namespace bvx
{

// The outer 24 taps of a 47-tap half-band low-pass whose centre tap is 0.5 (the centre is
// applied separately as the odd phase). Symmetric, summing to 0.5.
inline constexpr std::array<float, 24> halfbandTaps {
    -8.20876e-05f,  0.0003905097f, -0.0010708485f, 0.0023473979f, -0.0045132097f, 0.007952738f,
    -0.013204762f,  0.021137197f,  -0.033461705f,  0.054532588f,  -0.10039156f,   0.31636375f,
     0.31636375f,  -0.10039156f,    0.054532588f, -0.033461705f,   0.021137197f,  -0.013204762f,
     0.007952738f, -0.0045132097f,  0.0023473979f, -0.0010708485f, 0.0003905097f, -8.20876e-05f,
};

// Up-sampling by two and down-sampling again through halfbandTaps delays the signal by this
// many samples; the deck reads its clean tap this much later so both paths line up.
inline constexpr int halfbandDelay = 23;

// The drive-dependent constants shared by both channels of a deck.
struct SaturationCurve
{
    float preGain = 1.0f, bias = 0.0f, tanhBias = 0.0f, norm = 1.0f;
    float lastDrive = -1.0f;

    // Soft asymmetric tanh through the origin with slope 1: drive colours without
    // changing the small-signal level.
    float shape (float x) const noexcept { return (fastTanh (x * preGain + bias) - tanhBias) * norm; }

    // Recomputes the curve and the emphasis and head-bump coefficients when the drive
    // (clamped to 0..1) moved by at least 0.0001 since the last update; returns whether it did.
    bool update (float drive, double sampleRate, Biquad::Coefficients& emphasis, Biquad::Coefficients& bump) noexcept;
};

// One channel's tape saturation: 2x oversampled curve, a low-pass on the added distortion
// only, and a low-frequency head bump, faded in by the deck's saturation enable.
class TapeSaturation
{
public:
    // Below this mix the stage is bypassed and its state is dropped.
    static constexpr float activeThreshold = 0.0001f;

    // The longest run process() takes at once.
    static constexpr int maxRun = 128;

    // A run of n <= maxRun consecutive samples during which the stage is active (every mix
    // at least activeThreshold), in two steps. First the oversampled curve: early holds the
    // signal read halfbandDelay samples before the clean tap; shaped receives the curve's
    // output, aligned with the clean taps.
    void shapeRun (const SaturationCurve& curve, const float* early, float* shaped, int n) noexcept;

    // Then, with the clean taps in io and each sample's mix: the distortion-only low-pass
    // and the head bump, faded in against the clean tap. These recursions are serial, so
    // one call takes both channels (second may be null) and interleaves them.
    static void finishRun (TapeSaturation& first, float* firstIo, const float* firstShaped,
                           TapeSaturation* second, float* secondIo, const float* secondShaped,
                           const float* mix, int n) noexcept;

    // A sample with the enable below activeThreshold: the next active run starts afresh.
    void bypass() noexcept { saturationActive = false; }

    // Zeroes the histories and marks the stage inactive, so it restarts from silence.
    void clear() noexcept;

    void setCoefficients (const Biquad::Coefficients& emphasisCoefficients,
                          const Biquad::Coefficients& bumpCoefficients) noexcept;

private:
    // The half-band filters reach 23 samples back; the histories keep the last 24 values of
    // the early input and of the shaped even and odd phases, oldest first.
    static constexpr int historyLength = 24;

    std::array<float, historyLength> upHistory {}, evenHistory {}, oddHistory {};
    Biquad emphasis, bump;
    bool saturationActive = false;
};

} // namespace bvx
