#pragma once

#include <cmath>
#include <numbers>

namespace mqe
{
// The one-pole low-pass every tone control and smoother of the units uses:
// y ← y + (in − y) × (1 − c), c = exp(−2π f / sr).
struct OnePole
{
    float state = 0.0f;

    // 1 − c for a corner of `hz` at `sampleRate`.
    static float step(float hz, double sampleRate) noexcept
    {
        return 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * hz / static_cast<float>(sampleRate));
    }

    float process(float in, float stepSize) noexcept
    {
        state += (in - state) * stepSize;
        return state;
    }

    void reset() noexcept { state = 0.0f; }
};
} // namespace mqe
