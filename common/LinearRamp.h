#pragma once

#include "common/NearlyEqual.h"

#include <cfloat>
#include <cmath>

namespace cskl
{
// A value that glides in a straight line to each new target over a fixed number of samples and
// lands exactly on it. A target within float rounding of the current one is not a change, so a
// parameter that stands still never restarts its glide. Plain C++, for the signal libraries.
class LinearRamp
{
public:
    void setLength (int samples) noexcept { length = samples; }

    // The glide lasts floor(seconds x rate) samples (0 makes every change a jump); a glide under
    // way lands at once.
    void reset (double rate, double seconds) noexcept
    {
        length = static_cast<int> (std::floor (seconds * rate));
        jumpTo (target);
    }

    void jumpTo (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTarget (float value) noexcept
    {
        if (sameTarget (value))
            return;
        if (length <= 0)
        {
            jumpTo (value);
            return;
        }
        target = value;
        countdown = length;
        step = (target - current) / static_cast<float> (length);
    }

    float next() noexcept
    {
        if (countdown <= 0)
            return target;
        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }

    bool ramping() const noexcept { return countdown > 0; }
    float getTarget() const noexcept { return target; }
    int lengthInSamples() const noexcept { return length; }

private:
    // Within the smallest normal float, or within float rounding of the larger magnitude;
    // non-finite values only when exactly equal.
    bool sameTarget (float value) const noexcept
    {
        if (! std::isfinite (value) || ! std::isfinite (target))
            return value == target;
        return std::fabs (value - target) <= FLT_MIN || nearlyEqual (value, target, FLT_EPSILON);
    }

    float current = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int length = 0;
};
} // namespace cskl
