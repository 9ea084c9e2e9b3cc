#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dvn
{

// A read position split once into whole positions and the fraction between them, d limited to
// 1..farthest: a delay that holds still over a run of samples is split once for the run.
struct RingTap
{
    std::int32_t whole = 1;
    float fraction = 0.0f;

    [[gnu::always_inline]] static RingTap at(float d, float farthest) noexcept
    {
        d = std::clamp(d, 1.0f, farthest);
        const auto whole = static_cast<std::int32_t>(d);
        return { whole, d - static_cast<float>(whole) };
    }
};

// Linear interpolation between the positions tap.whole and tap.whole + 1 behind `write` in a ring
// of `count` positions. A position holds `stride` floats (several lines side by side); `offset`
// picks the line.
[[gnu::always_inline]] inline float readRing(const float* ring, std::int32_t count, std::int32_t write, RingTap tap,
                                             std::int32_t stride = 1, std::int32_t offset = 0) noexcept
{
    std::int32_t newer = write - tap.whole;
    newer += newer < 0 ? count : 0;
    std::int32_t older = newer - 1;
    older += older < 0 ? count : 0;
    const float a = ring[newer * stride + offset];
    return a + tap.fraction * (ring[older * stride + offset] - a);
}

// The same for a delay d (positions, limited to 1..farthest) that moves from sample to sample.
[[gnu::always_inline]] inline float readRing(const float* ring, std::int32_t count, std::int32_t write, float d,
                                             float farthest, std::int32_t stride = 1, std::int32_t offset = 0) noexcept
{
    return readRing(ring, count, write, RingTap::at(d, farthest), stride, offset);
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
