#pragma once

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
};

} // namespace tvq
