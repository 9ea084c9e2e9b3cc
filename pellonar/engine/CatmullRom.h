#pragma once

#include <cmath>

namespace pln
{

// 4-point Catmull-Rom interpolation between b (f = 0) and c (f = 1), with a before b and e after c.
inline float catmullRom(float a, float b, float c, float e, float f)
{
    return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
}

// Reads a power-of-two ring `delay` samples behind `writeIndex` (delay 1 is the sample written
// just before the write index). The delay is split into whole and fractional samples before it
// meets the index, so long lines keep full precision.
inline float readCatmullRom(const float* ring, int mask, int writeIndex, float delay)
{
    const float whole = std::floor(delay);
    const float fraction = delay - whole;
    int i = writeIndex - static_cast<int>(whole);
    float f = 0.0f;
    if (fraction > 0.0f)
    {
        i -= 1;
        f = 1.0f - fraction;
    }
    return catmullRom(ring[(i - 1) & mask], ring[i & mask], ring[(i + 1) & mask], ring[(i + 2) & mask], f);
}

} // namespace pln
