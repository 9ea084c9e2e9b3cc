#pragma once

namespace dvn
{

// A linear glide of one setting: a new target starts a fixed-length ramp from the current value.
struct Ramp
{
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int remaining = 0;
    int length = 1;

    // Every setting of the chain glides over 50 ms.
    static int standardLength(double sampleRate) noexcept
    {
        const int samples = static_cast<int>(0.05 * sampleRate);
        return samples < 2 ? 1 : samples;
    }

    // Standard length, resting at `value`.
    void prepare(double sampleRate, float value) noexcept
    {
        length = standardLength(sampleRate);
        current = target = value;
        step = 0.0f;
        remaining = 0;
    }

    // A NaN target compares unequal to nothing and is ignored.
    void setTarget(float newTarget) noexcept
    {
        if (newTarget < target || newTarget > target)
        {
            target = newTarget;
            remaining = length;
            step = (target - current) / static_cast<float>(length);
        }
    }

    void advance(int samples) noexcept
    {
        if (remaining <= 0)
            return;
        if (remaining - samples > 0)
        {
            current += static_cast<float>(samples) * step;
            remaining -= samples;
        }
        else
        {
            current = target;
            remaining = 0;
        }
    }

    // Advances one sample and returns the value.
    float next() noexcept
    {
        advance(1);
        return current;
    }

    bool idle() const noexcept { return remaining <= 0; }
    // Settled exactly at `value`: the stage it drives may skip its work.
    bool restsAt(float value) const noexcept { return idle() && current == value; }
};

} // namespace dvn
