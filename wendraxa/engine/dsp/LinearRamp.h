#pragma once

#include <cfloat>
#include <cmath>

namespace wnd::dsp
{

// A gain that glides linearly to a new target over a fixed number of samples.
class LinearRamp
{
public:
    // The ramp lasts floor(seconds x rate) samples; 0 makes every change a jump.
    void reset(double rate, double seconds) noexcept
    {
        length = static_cast<int>(std::floor(seconds * rate));
        countdown = 0;
        current = target;
    }

    void jump(float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTarget(float value) noexcept
    {
        // A target that is the same up to rounding keeps a running ramp as it is.
        const float difference = std::fabs(value - target);
        if (difference <= FLT_MIN || difference <= std::fmax(std::fabs(value), std::fabs(target)) * FLT_EPSILON)
            return;
        if (length <= 0)
        {
            jump(value);
            return;
        }
        target = value;
        countdown = length;
        step = (target - current) / static_cast<float>(length);
    }

    float next() noexcept
    {
        if (countdown <= 0)
            return target;
        --countdown;
        current = countdown == 0 ? target : current + step;
        return current;
    }

    bool ramping() const noexcept { return countdown > 0; }
    float targetValue() const noexcept { return target; }
    int lengthInSamples() const noexcept { return length; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, length = 0;
};

} // namespace wnd::dsp
