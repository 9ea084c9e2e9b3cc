#pragma once

#include "lauvrin/engine/DelayBuffer.h"

namespace mqe
{
// The two rings of a stereo unit with the one write position they share.
struct StereoDelay
{
    DelayBuffer line[2];
    int writePosition = 0;

    void allocate(int length)
    {
        line[0].allocate(length);
        line[1].allocate(length);
    }

    void reset() noexcept
    {
        line[0].clear();
        line[1].clear();
        writePosition = 0;
    }

    int length() const noexcept { return line[0].length(); }

    // Sample `delay` samples back on channel c, from the current write position.
    float read(int c, double delay) const noexcept { return line[c].read(writePosition, delay); }

    // Writes channel c at the current write position.
    void write(int c, float x) noexcept { line[c][writePosition] = x; }

    void advance() noexcept { writePosition = line[0].next(writePosition); }
};
} // namespace mqe
