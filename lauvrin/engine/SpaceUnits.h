#pragma once

#include "lauvrin/engine/BlockReverb.h"
#include "lauvrin/engine/PitchShifter.h"
#include "lauvrin/engine/UnitBase.h"

// The framework reverb as a unit, and the shimmer built around it. Private to the effects module.
namespace mqe::units
{
class ReverbFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    void allocate() override;

    BlockReverb reverb;
};

// A reverb whose output, shifted up an octave or a fifth, feeds back into its input once per call.
class ShimmerFx final : public RateUnit
{
public:
    static constexpr int kMaxCall = 32; // the chain's sub-block; longer calls are split into runs of this length

    MQE_UNIT_OPERATIONS

    // One run of at most kMaxCall samples, built once per processor family (VectorBuilds.h).
    void processRunBody(float* left, float* right, int numSamples, const float* p, int variant) noexcept;

private:
    void allocate() override;
    void processRun(float* left, float* right, int numSamples, const float* p, int variant) noexcept;

    BlockReverb reverb;
    PitchShifter shifters[2];
    float feedback[2][kMaxCall] {};
    float work[2][kMaxCall] {};
};
} // namespace mqe::units
