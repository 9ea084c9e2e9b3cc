#pragma once

#include "lanes/FloatLanes.h"

#include <array>

namespace tvq
{

// A rotor's gain or tone against the cosine between its radiating direction and the path to a
// microphone: 257 entries over cosines -1..1.
struct DirectivityTable
{
    static constexpr int kSteps = 256;

    std::array<float, kSteps + 1> entries{};

    // Each entry with the step to the next, side by side for the four-cosine reading, and the
    // entries and steps apart, entry i at windowEntries[i + kWindowBefore] (see tableAt in
    // DirectivityReads.h, which reads up to sixteen from three before an entry on); made from the
    // entries by seal().
    static constexpr int kWindowBefore = 3;
    std::array<float, 2 * kSteps> segments{};
    std::array<float, kSteps + 16> windowEntries{};
    std::array<float, kSteps + 16> windowSteps{};

    void seal()
    {
        for (std::size_t i = 0; i < static_cast<std::size_t>(kSteps); ++i)
        {
            segments[2 * i] = entries[i];
            segments[2 * i + 1] = entries[i + 1] - entries[i];
            windowEntries[i + kWindowBefore] = segments[2 * i];
            windowSteps[i + kWindowBefore] = segments[2 * i + 1];
        }
    }

    // Read at (c + 1)/2 * 256, linearly interpolated; cosines outside -1..1 (or NaN) clamp.
    float at(float c) const
    {
        float position = 0.0f;
        if (c > 1.0f)
            position = static_cast<float>(kSteps);
        else if (c >= -1.0f)
            position = (c + 1.0f) * 0.5f * static_cast<float>(kSteps);
        int index = static_cast<int>(position);
        if (index > kSteps - 1)
            index = kSteps - 1;
        const float fraction = position - static_cast<float>(index);
        const float a = entries[static_cast<std::size_t>(index)];
        const float b = entries[static_cast<std::size_t>(index + 1)];
        return a + (b - a) * fraction;
    }

    // Where four cosines fall in a table: the entry below and the fraction toward the next. Tables
    // read at the same cosines share it. The rotary's kernels read any number of lanes in every
    // build through DirectivityReads.h; this four-lane form remains for code not yet moved over.
    struct Place
    {
        IntLanes index;
        Lanes fraction;
    };

    // (c + 1)*0.5*256 is (c + 1)*128 exactly; NaN lands on 0 as in at().
    static Place place(Lanes c)
    {
        const Lanes position = minLanes(maxLanes(splat(0.0f), (c + 1.0f) * (0.5f * static_cast<float>(kSteps))),
                                        splat(static_cast<float>(kSteps)));
        const IntLanes index = truncateLanes(minLanes(position, splat(static_cast<float>(kSteps - 1))));
        return {index, position - toLanes(index)};
    }

    // The same reading as at(), for four cosines placed at once (after seal()).
    Lanes at(const Place& p) const
    {
        Lanes a, step;
        gatherPairs(segments.data(), p.index, a, step);
        return a + step * p.fraction;
    }
};

// The drum's gain against the cosine: its two tables (entry i = 0.4 + 0.6*u with u = i/256, entry
// 256 = 1) hold the straight line 0.4 + 0.6*u, so reading them between two entries gives that line
// itself, up to the rounding of the entries: 0.4 + 0.6/256 * position, at the position a table
// read takes ((c + 1)*128 clamped to 0..256, NaN at 0).
struct DrumDirectivity
{
    static constexpr float kFloor = 0.4f;
    static constexpr float kPerStep = 0.6f / static_cast<float>(DirectivityTable::kSteps);

    static float at(float c)
    {
        float position = 0.0f;
        if (c > 1.0f)
            position = static_cast<float>(DirectivityTable::kSteps);
        else if (c >= -1.0f)
            position = (c + 1.0f) * 0.5f * static_cast<float>(DirectivityTable::kSteps);
        return kFloor + position * kPerStep;
    }
};

} // namespace tvq
