#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dvn
{

// Linear interpolation between the positions floor(d) and floor(d) + 1 behind `write` in a ring
// of `count` positions, d limited to 1..farthest. A position holds `stride` floats (several lines
// side by side); `offset` picks the line.
[[gnu::always_inline]] inline float readRing(const float* ring, std::int32_t count, std::int32_t write, float d,
                                             float farthest, std::int32_t stride = 1, std::int32_t offset = 0) noexcept
{
    d = std::clamp(d, 1.0f, farthest);
    const auto whole = static_cast<std::int32_t>(d);
    const float fraction = d - static_cast<float>(whole);
    std::int32_t newer = write - whole;
    newer += newer < 0 ? count : 0;
    std::int32_t older = newer - 1;
    older += older < 0 ? count : 0;
    const float a = ring[newer * stride + offset];
    return a + fraction * (ring[older * stride + offset] - a);
}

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
        return readRing(data.data(), size, writeIndex, d, static_cast<float>(size - 2));
    }
};

} // namespace dvn
