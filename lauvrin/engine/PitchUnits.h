#pragma once

#include "lauvrin/engine/PitchShifter.h"
#include "lauvrin/engine/UnitBase.h"

// The pitch shifter unit. Private to the effects module.
namespace mqe::units
{
// An octave or fifth up or down per channel, detuned apart in cents, with feedback.
class PitchFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

    // The work of `process`, built once per processor family (VectorBuilds.h).
    void processBody(float* left, float* right, int numSamples, const float* p, int variant) noexcept;

private:
    void allocate() override;

    PitchShifter shifters[2];
    float last[2] {};
};
} // namespace mqe::units
