#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dvn
{
// The output gain's glide: geometric, so a level change sounds even in decibels, and ending
// exactly on its target, so unity is unity again after a ramp back to 0 dB.
class OutputGain
{
public:
    void setRampLength (int samples) noexcept { rampLength = samples; }

    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        stepsLeft = 0;
    }

    void setTarget (float newTarget) noexcept
    {
        if (isSameTarget (newTarget))
            return;

        if (rampLength <= 0)
        {
            setCurrentAndTarget (newTarget);
            return;
        }

        target = newTarget;
        stepsLeft = rampLength;
        factor = std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (float) stepsLeft);
    }

    float next() noexcept
    {
        if (stepsLeft <= 0)
            return target;

        current = --stepsLeft == 0 ? target : current * factor;
        return current;
    }

    bool isRamping() const noexcept { return stepsLeft > 0; }
    float getTarget() const noexcept { return target; }

private:
    // Differences below single-precision resolution are no change.
    bool isSameTarget (float newTarget) const noexcept
    {
        if (! std::isfinite (target))
            return newTarget == target;

        const float difference = std::abs (newTarget - target);
        return difference <= 1.1920929e-7f * std::max (std::abs (newTarget), std::abs (target)) || difference <= 1.1754944e-38f;
    }

    float current = 1.0f, target = 1.0f, factor = 1.0f;
    int stepsLeft = 0, rampLength = 0;
};
} // namespace dvn
