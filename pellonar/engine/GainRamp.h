#pragma once

#include "common/NearlyEqual.h"

namespace pln
{

// A linear ramp of a gain toward its target over a fixed number of samples. A target that is
// equal within the relative tolerance does not restart the ramp; with a length of 0 (before
// preparation) a new target is taken at once.
struct GainRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int stepsLeft = 0;
    float step = 0.0f;
    int length = 0; // samples per ramp

    // Current and target become `value`, nothing left to ramp.
    void jump(float value)
    {
        current = target = value;
        stepsLeft = 0;
    }

    void setLength(int samples)
    {
        length = samples;
        jump(target);
    }

    void setTarget(float value)
    {
        if (cskl::nearlyEqual(value, target))
            return;
        if (length <= 0)
        {
            jump(value);
            return;
        }
        target = value;
        stepsLeft = length;
        step = (target - current) / static_cast<float>(length);
    }

    // The value for the next sample; the last step lands exactly on the target.
    float next()
    {
        if (stepsLeft <= 0)
            return target;
        --stepsLeft;
        current = stepsLeft > 0 ? current + step : target;
        return current;
    }
};

} // namespace pln
