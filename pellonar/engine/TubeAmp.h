#pragma once

#include "HalfBand.h"
#include "RotaryFilters.h"

#include <cmath>

namespace tvq
{

// The rotary speaker's two-stage tube preamp with supply sag, run four times oversampled.
// Stage one is a biased tanh; stage two a tanh whose headroom sags with the signal envelope,
// followed by a slow follower that adds a soft even-order bloom.
class TubeAmp
{
public:
    // Output of stage one's bias alone, subtracted so silence stays silent.
    static inline const float kPreBiasOut = std::tanh(0.08f);

    void prepare(double sampleRate);
    void reset();

    // One sample at the base rate with pre gain A and post gain B.
    float process(float x, float preGain, float postGain);

    // Make-up gain that restores the loudness of two test sines (amplitudes 0.3 and 0.6) through
    // the static curve of both stages; finite for every gain.
    static float makeUpGain(float preGain, float postGain);

private:
    float stages(float u, float preGain, float postGain);

    HalfBand upFirst, upSecond, downSecond, downFirst;
    Biquad interstage;           // 25 Hz high-pass between the stages
    float followerCoefficient = 0.0f; // 110 Hz slow follower
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
    float follower = 0.0f;
};

} // namespace tvq
