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

    // The entries and the steps to the next apart, entry i at windowEntries[i + kWindowBefore] (see
    // tableAt in DirectivityReads.h, which reads up to sixteen from three before an entry on); made
    // from the entries by seal().
    static constexpr int kWindowBefore = 3;
    std::array<float, kSteps + 16> windowEntries{};
    std::array<float, kSteps + 16> windowSteps{};

    void seal()
    {
        for (std::size_t i = 0; i < static_cast<std::size_t>(kSteps); ++i)
        {
            windowEntries[i + kWindowBefore] = entries[i];
            windowSteps[i + kWindowBefore] = entries[i + 1] - entries[i];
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
