#pragma once

#include "Xorshift32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bvx
{

// The deck's slow delay modulation: a sine, triangle or random (raised-cosine glide to a
// new target every half cycle) oscillator with a right-channel phase offset, and an 80 ms
// crossfade whenever the shape changes so the delay never jumps.
class TapeLfo
{
public:
    enum Shape { sine = 0, triangle = 1, random = 2 };

    struct Value
    {
        float left = 0.0f, right = 0.0f;
    };

    // Seeds the two random streams from the deck seed and sets the crossfade length.
    void prepare (double sampleRate, std::uint32_t seed) noexcept;

    // Phase 0, no crossfade, the random streams back where prepare left them.
    void reset (int newShape) noexcept;

    // One sample: takes the requested shape (starting a crossfade on a change), advances the
    // phase by rateHz and, at each half cycle, moves the random streams to new targets.
    void advance (int requestedShape, float rateHz) noexcept;

    // The value of the current sample; the right value is computed only when wanted.
    template <bool withRight>
    Value value (float spread) noexcept;

private:
    template <bool withRight>
    Value shapeValue (int s, float spread) const noexcept;

    double sampleRate = 48000.0;
    std::uint32_t randomStateL = 0x9E3779B9u, randomStateR = 0x9E3779B9u;
    float lfoPhase = 0.0f;
    float previousRandomL = 0.0f, currentRandomL = 0.0f;
    float previousRandomR = 0.0f, currentRandomR = 0.0f;
    float shapeFade = 1.0f;
    float shapeFadeStep = 0.001f;
    int halfCycle = 0;
    int shape = sine, previousShape = sine;

    // The random states as prepare left them, so that every reset repeats the same sequence.
    std::uint32_t preparedStateL = 0x9E3779B9u, preparedStateR = 0x9E3779B9u;
};

} // namespace bvx

// ---- per-sample part, inline for the deck's sample loop ----

namespace bvx
{

inline int clampShape (int s) noexcept
{
    return std::clamp (s, static_cast<int> (TapeLfo::sine), static_cast<int> (TapeLfo::random));
}

inline void TapeLfo::advance (int requestedShape, float rateHz) noexcept
{
    const int s = clampShape (requestedShape);
    if (s != shape)
    {
        previousShape = shape;
        shape = s;
        shapeFade = 0.0f;
    }

    lfoPhase += static_cast<float> (std::clamp (rateHz, 0.0f, 20.0f) / sampleRate);
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;

    const int h = lfoPhase >= 0.5f ? 1 : 0;
    if (h != halfCycle)
    {
        halfCycle = h;
        previousRandomL = currentRandomL;
        previousRandomR = currentRandomR;
        currentRandomL = xorshift32::nextUniform (randomStateL);
        currentRandomR = xorshift32::nextUniform (randomStateR);
    }
}

template <bool withRight>
TapeLfo::Value TapeLfo::shapeValue (int s, float spread) const noexcept
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    const float phaseR = lfoPhase + 0.5f * spread;
    Value v;

    if (s == sine)
    {
        v.left = std::sin (twoPi * lfoPhase);
        if constexpr (withRight)
            v.right = std::sin (twoPi * phaseR);
    }
    else if (s == triangle)
    {
        // Same phase as the sine: 0 at phase 0, +1 at 0.25, -1 at 0.75.
        const auto tri = [] (float x) {
            const float shifted = x + 0.25f;
            return 1.0f - 4.0f * std::abs (shifted - std::floor (shifted) - 0.5f);
        };
        v.left = tri (lfoPhase);
        if constexpr (withRight)
            v.right = tri (phaseR);
    }
    else
    {
        const float w = 0.5f - 0.5f * std::cos (std::numbers::pi_v<float>
                                                * (2.0f * lfoPhase - static_cast<float> (halfCycle)));
        v.left = previousRandomL + w * (currentRandomL - previousRandomL);
        if constexpr (withRight)
        {
            const float r = previousRandomR + w * (currentRandomR - previousRandomR);
            v.right = v.left + spread * (r - v.left);
        }
    }
    return v;
}

template <bool withRight>
TapeLfo::Value TapeLfo::value (float spread) noexcept
{
    Value v = shapeValue<withRight> (shape, spread);
    if (shapeFade < 1.0f)
    {
        const Value old = shapeValue<withRight> (previousShape, spread);
        v.left = old.left + shapeFade * (v.left - old.left);
        if constexpr (withRight)
            v.right = old.right + shapeFade * (v.right - old.right);
        shapeFade = std::min (1.0f, shapeFade + shapeFadeStep);
    }
    return v;
}

} // namespace bvx
