#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dvn
{

// A circular delay line of the reverbs. Reads count positions behind the next write position:
// position 1 is the newest sample.
struct DelayBuffer
{
    std::vector<float> data;
    std::int32_t writeIndex = 0;
    std::int32_t size = 0;

    void allocate(std::int32_t length)
    {
        data.assign(static_cast<std::size_t>(length), 0.0f);
        size = length;
        writeIndex = 0;
    }

    void clear() noexcept { std::fill(data.begin(), data.end(), 0.0f); }

    void write(float x) noexcept
    {
        data[static_cast<std::size_t>(writeIndex)] = x;
        if (++writeIndex >= size)
            writeIndex = 0;
    }

    // 1 <= positions <= size.
    float behind(std::int32_t positions) const noexcept
    {
        std::int32_t at = writeIndex - positions;
        if (at < 0)
            at += size;
        return data[static_cast<std::size_t>(at)];
    }

    // Linear interpolation between floor(d) and floor(d) + 1 positions behind, d limited to 1..size - 2.
    float readInterpolated(float d) const noexcept
    {
        d = std::clamp(d, 1.0f, static_cast<float>(size - 2));
        const auto whole = static_cast<std::int32_t>(d);
        const float fraction = d - static_cast<float>(whole);
        const float a = behind(whole), b = behind(whole + 1);
        return a + fraction * (b - a);
    }
};

} // namespace dvn
