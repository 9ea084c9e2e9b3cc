#pragma once

#include "HalfBand.h"
#include "RotaryFilters.h"

#include <cmath>

namespace tvq
{

// The rotary speaker's two-stage tube preamp with supply sag, run four times oversampled.
// Stage one is a biased tanh; stage two a tanh whose headroom sags with the signal envelope,
// followed by a slow follower that adds a soft even-order bloom.
//
// Stage two is a feedback loop: the envelope sets the headroom h, the output w = h*tanh(v*B/h)
// moves the envelope. Its tanh and division would make every sub-sample wait for the previous
// one, so w is taken instead from a second-order Taylor expansion in the envelope around an
// envelope value a few sub-samples old (see the expansion in TubeAmpStages.inc), computed ahead for
// the four sub-samples of a base sample; the loop itself is then a few multiplies and adds per
// sub-sample, and the dropped terms stay below 4e-9 from 44.1 kHz up. The work is a software
// pipeline over base samples, so that the up-sampling, stage one, the interstage high-pass, the
// expansion, the loop, the bloom and the down-sampling of neighbouring samples overlap. The up- and
// down-samplers of each 2x stage share one vector (see HalfBandPair): a round takes one sample up
// and an older one down together.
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

    // Two amplifiers over the same number of samples (at most kMaxBlock), as the engine's two racks
    // run them: each gives exactly what its own process call would. Where the processor's vectors
    // hold eight floats the two share every vector instruction, else they run one after the other.
    static void processPair(TubeAmp& a, const float* inA, const float* preGainA, const float* postGainA, float* outA,
                            TubeAmp& b, const float* inB, const float* preGainB, const float* postGainB, float* outB,
                            int count);

    // Make-up gain that restores the loudness of two test sines (amplitudes 0.3 and 0.6) through
    // the static curve of both stages; finite for every gain.
    static float makeUpGain(float preGain, float postGain);

    // The state below is worked on by the kernel (TubeAmpStages.inc), built once per processor
    // family; nothing else touches it.
    HalfBandPair first, second; // the 2x stages next to the base rate and next to the 4x rate
    Biquad interstage;           // 25 Hz high-pass between the stages
    float followerCoefficient = 0.0f; // 110 Hz slow follower
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
    float follower = 0.0f;
};

} // namespace tvq
