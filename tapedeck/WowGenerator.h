#pragma once

#include "Xorshift32.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace bvx
{

// Slow random pitch drift: raised-cosine glides between random targets, each segment
// lasting 0.15 s to just under 0.6 s.
struct WowGenerator
{
    std::uint32_t wowState = xorshift32::zeroReplacement;
    float wowStart = 0.0f, wowTarget = 0.0f;
    int wowLength = 1, wowCount = 1;
    float wowValue = 0.0f;

    void reset (std::uint32_t channelSeed) noexcept
    {
        wowState = xorshift32::seeded (channelSeed * 2654435761u + 17u);
        wowStart = wowTarget = 0.0f;
        wowLength = wowCount = 1; // the first sample begins a new segment
        wowValue = 0.0f;
    }

    float next (double sampleRate) noexcept
    {
        if (wowCount >= wowLength)
        {
            wowStart = wowTarget;
            wowTarget = xorshift32::nextUniform (wowState);
            const float u = xorshift32::nextUniform (wowState);
            const int length = static_cast<int> ((0.15f + 0.225f * (u + 1.0f)) * sampleRate);
            wowLength = length > 1 ? length : 1;
            wowCount = 0;
        }

        const float w = 0.5f - 0.5f * std::cos (std::numbers::pi_v<float> * static_cast<float> (wowCount)
                                                / static_cast<float> (wowLength));
        ++wowCount;
        wowValue = wowStart + w * (wowTarget - wowStart);
        return wowValue;
    }
};

} // namespace bvx
