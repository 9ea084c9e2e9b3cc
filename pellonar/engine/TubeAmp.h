#pragma once

#include "HalfBand.h"
#include "lanes/FloatLanes.h"
#include "RotaryFilters.h"

#include <array>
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
// envelope value a few sub-samples old (see expand in TubeAmp.cpp), computed ahead for the
// four sub-samples of a base sample; the loop itself is then a few multiplies and adds per
// sub-sample, and the dropped terms stay below 4e-9 from 44.1 kHz up. The work is a software pipeline over base
// samples, so that the up-sampling, stage one, the interstage high-pass, the expansion, the loop,
// the bloom and the down-sampling of neighbouring samples overlap. The up- and down-samplers of
// each 2x stage share one vector (see HalfBandPair): a round takes one sample up and an older one
// down together.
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
    // run them: each gives exactly what its own process call would. Where the processor has AVX2
    // the two share every vector instruction (AVX-512 where it has that), else they run one after
    // the other.
    static void processPair(TubeAmp& a, const float* inA, const float* preGainA, const float* postGainA, float* outA,
                            TubeAmp& b, const float* inB, const float* preGainB, const float* postGainB, float* outB,
                            int count);

    // Make-up gain that restores the loudness of two test sines (amplitudes 0.3 and 0.6) through
    // the static curve of both stages; finite for every gain.
    static float makeUpGain(float preGain, float postGain);

    // The state below is worked on by the lane kernels (TubeAmpStages.inc and TubeAmpPairStages.inc), built once per processor
    // family; nothing else touches it.
    // Stage two's tanh for the four sub-samples of one base sample, taken with the headroom of
    // the envelope value `envelope`: its argument (clamped to where the curve ends) and value.
    struct Tanh
    {
        Lanes argument;
        Lanes value;
        float envelope;
    };

    // Stage two's output for the four sub-samples of one base sample as a polynomial in the
    // envelope: w = w[0] + w[1]*env + w[2]*env^2. Kept as plain floats: the loop reads them one
    // sub-sample at a time.
    struct SagExpansion
    {
        alignas(16) float w[3][kLanes];
    };

    // One base sample on its way through the stages, four sub-samples to a vector; the values the
    // stages running sub-sample by sub-sample read or write are plain floats.
    struct Stages
    {
        Lanes up;                          // up-sampled
        alignas(16) float stageOne[kLanes]; // after stage one
        Lanes driven;                      // v*B after the high-pass
        Tanh tanh;
        SagExpansion expansion;
        alignas(16) float stageTwo[kLanes]; // w, then with the bloom
        alignas(16) float slow[kLanes];     // the follower
        Lanes halfDown;                    // the inner down-sampler's two outputs, in lanes 0 and 1
    };

    static void expand(const Tanh& at, SagExpansion& x);

    HalfBandPair first, second; // the 2x stages next to the base rate and next to the 4x rate
    Biquad interstage;           // 25 Hz high-pass between the stages
    float followerCoefficient = 0.0f; // 110 Hz slow follower
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
    float follower = 0.0f;

    std::array<Stages, kMaxBlock> pipe{};
};

} // namespace tvq
