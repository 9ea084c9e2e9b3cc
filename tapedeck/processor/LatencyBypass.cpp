#include "tapedeck/processor/LatencyBypass.h"

#include <algorithm>

void LatencyBypass::clear() noexcept
{
    left.fill (0.0f);
    right.fill (0.0f);
    position = 0;
}

void LatencyBypass::remember (const float* inL, const float* inR, int numSamples) noexcept
{
    // Only the last delaySamples inputs can ever be read again.
    const int first = std::max (0, numSamples - delaySamples);

    for (int i = first; i < numSamples; ++i)
    {
        left[(size_t) position] = inL[i];
        right[(size_t) position] = inR[i];
        position = position + 1 == delaySamples ? 0 : position + 1;
    }
}

void LatencyBypass::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Read both inputs before writing: the output may be the input buffer.
        const float xL = inL[i];
        const float xR = inR[i];
        outL[i] = left[(size_t) position];

        if (outR != nullptr)
            outR[i] = right[(size_t) position];

        left[(size_t) position] = xL;
        right[(size_t) position] = xR;
        position = position + 1 == delaySamples ? 0 : position + 1;
    }
}
