#pragma once

#include "Lanes.h"

#include <array>

namespace tvq
{

// A rotor's gain or tone against the cosine between its radiating direction and the path to a
// microphone: 257 entries over cosines -1..1.
struct DirectivityTable
{
    static constexpr int kSteps = 256;

    std::array<float, kSteps + 1> entries{};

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
    // read at the same cosines share it.
    struct Place
    {
        IntLanes index;
        Lanes fraction;
    };

    static Place place(Lanes c)
    {
        const Lanes inside = (c + 1.0f) * 0.5f * static_cast<float>(kSteps);
        const Lanes position = select(c > 1.0f, splat(static_cast<float>(kSteps)), select(c >= -1.0f, inside, splat(0.0f)));
        IntLanes index = truncateLanes(position);
        index = index > kSteps - 1 ? splatInt(kSteps - 1) : index;
        return {index, position - toLanes(index)};
    }

    // The same reading as at(), for four cosines placed at once.
    Lanes at(const Place& p) const
    {
        Lanes a, b;
        for (int k = 0; k < kLanes; ++k)
        {
            const auto i = static_cast<std::size_t>(p.index[k]);
            a[k] = entries[i];
            b[k] = entries[i + 1];
        }
        return a + (b - a) * p.fraction;
    }
};

} // namespace tvq
