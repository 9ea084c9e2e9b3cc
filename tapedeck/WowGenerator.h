#pragma once

#include "DeckLanes.h"
#include "Xorshift32.h"

#include <algorithm>
#include <cstdint>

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

    // The next n values (n <= maxRun). The segment bookkeeping runs segment by segment; the
    // glide shape is then evaluated across the run in vector lanes. When the values
    // are not wanted (the wow amount is 0) only the generator moves on and out is zeroed.
    static constexpr int maxRun = 128;

    void render (float* out, int n, double sampleRate, bool wanted) noexcept
    {
        advance (n, sampleRate);
        finish (out, n, wanted);
    }

private:
    struct Run
    {
        float start[maxRun], target[maxRun], count[maxRun], length[maxRun];
    };

    // The sequential pass's values for the one across the run; kept here, off the stack.
    Run values;

    // The segments' values for n samples: a new segment begins wherever the last one has run
    // its length, and within one only the count moves.
    void advance (int n, double sampleRate) noexcept
    {
        for (int i = 0; i < n;)
        {
            if (wowCount >= wowLength)
            {
                wowStart = wowTarget;
                wowTarget = xorshift32::nextUniform (wowState);
                const float u = xorshift32::nextUniform (wowState);
                const int segment = static_cast<int> ((0.15f + 0.225f * (u + 1.0f)) * sampleRate);
                wowLength = segment > 1 ? segment : 1;
                wowCount = 0;
            }
            const int m = std::min (n - i, wowLength - wowCount);
            std::fill (values.start + i, values.start + i + m, wowStart);
            std::fill (values.target + i, values.target + i + m, wowTarget);
            std::fill (values.length + i, values.length + i + m, static_cast<float> (wowLength));
            for (int k = 0; k < m; ++k)
                values.count[i + k] = static_cast<float> (wowCount + k);
            wowCount += m;
            i += m;
        }
    }

    void finish (float* out, int n, bool wanted) noexcept
    {
        if (! wanted)
        {
            std::fill (out, out + n, 0.0f);
            return;
        }
        lanes::wowGlide (values.start, values.target, values.count, values.length, out, n);
        if (n > 0)
            wowValue = out[n - 1];
    }
};

} // namespace bvx
