#pragma once

#include "HalfBand.h"
#include "RotaryFilters.h"

#include <array>
#include <cmath>

namespace tvq
{

// The rotary speaker's two-stage tube preamp with supply sag, run four times oversampled.
// Stage one is a biased tanh; stage two a tanh whose headroom sags with the signal envelope,
// followed by a slow follower that adds a soft even-order bloom.
class TubeAmp
{
public:
    // Samples at the base rate one call may take.
    static constexpr int kMaxBlock = 32;

    // Output of stage one's bias alone, subtracted so silence stays silent.
    static inline const float kPreBiasOut = std::tanh(0.08f);

    void prepare(double sampleRate);
    void reset();

    // `count` (at most kMaxBlock) samples at the base rate, each with its own pre gain A and post
    // gain B. `out` may be `in`.
    void process(const float* in, const float* preGain, const float* postGain, float* out, int count);

    // Make-up gain that restores the loudness of two test sines (amplitudes 0.3 and 0.6) through
    // the static curve of both stages; finite for every gain.
    static float makeUpGain(float preGain, float postGain);

private:
    static constexpr int kMaxOversampled = 4 * kMaxBlock;

    HalfBand upFirst, upSecond, downSecond, downFirst;
    Biquad interstage;           // 25 Hz high-pass between the stages
    float followerCoefficient = 0.0f; // 110 Hz slow follower
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
    float follower = 0.0f;

    // One block at the oversampled rate, stage by stage.
    alignas(16) std::array<float, kMaxOversampled> work{};
    alignas(16) std::array<float, kMaxOversampled> followed{};
};

} // namespace tvq
