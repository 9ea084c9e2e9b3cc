#pragma once

#include "lauvrin/engine/Effect.h"

#include <cmath>

// The operations every unit overrides, declared alike in each unit class.
#define MQE_UNIT_PROCESS                                                                                \
    void process(float* left, float* right, int numSamples, const float* physical, const float* normalised, \
                 int variant, const FxContext& context) override;
#define MQE_UNIT_OPERATIONS \
    void reset() override;  \
    MQE_UNIT_PROCESS

namespace mqe::units
{
// What every unit with a sample rate shares: prepare stores the rate (a rate that is not a
// positive number keeps the previous one), sizes the unit's buffers and resets.
class RateUnit : public Effect
{
public:
    void prepare(double sampleRate) final
    {
        if (std::isfinite(sampleRate) && sampleRate > 0.0)
            sr = sampleRate;
        allocate();
        reset();
        prepared = true;
    }

protected:
    // Sizes the unit's buffers for `sr`; units without buffers have nothing to do.
    virtual void allocate() {}

    double sr = 48000.0;
    // Units are built at rest; those whose limits come from their buffer sizes leave the signal
    // alone until they have been prepared.
    bool prepared = false;
};
} // namespace mqe::units
