#pragma once

#include "Lanes.h"

#include <algorithm>
#include <vector>

namespace tvq
{

// The rotary speaker's delay line, read with 4-point Catmull-Rom interpolation at moving delays.
// A whole sub-block is pushed before it is read, and four consecutive samples are read at once.
// The ring keeps a copy of its first samples past its end, so the taps of four neighbouring reads
// lie side by side in memory: when the four delays round up to the same whole sample (nearly
// always, the delays drift by a few hundredths of a sample per sample) four plain loads fetch all
// sixteen taps.
class DopplerLine
{
public:
    // `nominalLength` is the line's length as heard: reads clamp to it. The storage adds room for
    // one sub-block pushed ahead of its reads.
    void allocate(int nominalLength, int blockAhead)
    {
        nominal = nominalLength;
        longestDelay = static_cast<float>(nominalLength) - 4.0f;
        int size = 4;
        while (size < nominalLength + blockAhead + 4)
            size *= 2;
        buffer.assign(static_cast<std::size_t>(size + kGuard), 0.0f);
        mask = size - 1;
        write = 0;
    }

    void clear()
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        write = 0;
    }

    // Index the next push goes to.
    int writeIndex() const { return write; }

    float maximumDelay() const { return longestDelay; }

    void push(const float* x, int count)
    {
        const int size = mask + 1;
        for (int n = 0; n < count; ++n)
        {
            buffer[static_cast<std::size_t>(write)] = x[n];
            if (write < kGuard)
                buffer[static_cast<std::size_t>(write + size)] = x[n];
            write = (write + 1) & mask;
        }
    }

    // Reads four consecutive samples: lane k is the sample whose push left the write index at
    // `writeAfterFirst + k`, read `delay[k]` samples back (delay 1 is that sample itself).
    TVQ_INLINE Lanes read(int writeAfterFirst, Lanes delay) const
    {
        // The whole sample at or above each delay; the interpolation runs from it toward the newer one.
        const IntLanes truncated = truncateLanes(delay);
        const IntLanes above = truncated - (toLanes(truncated) < delay); // a true lane is -1
        const Lanes f = toLanes(above) - delay;

        Lanes a, b, c, e;
        if (allLanes(above == above[0]) && above[0] >= 3) [[likely]]
        {
            const float* p = buffer.data() + ((writeAfterFirst - 1 - above[0]) & mask);
            a = loadLanes(p);
            b = loadLanes(p + 1);
            c = loadLanes(p + 2);
            e = loadLanes(p + 3);
        }
        else
        {
            gatherTaps(splatInt(writeAfterFirst - 1) + IntLanes{0, 1, 2, 3} - above, above, a, b, c, e);
        }
        // The same expression as pln::catmullRom, lane by lane.
        return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
    }

private:
    static constexpr int kGuard = 8;

    // The taps one by one, for delays that do not round up alike or lie under 3 samples.
    [[gnu::noinline]] void gatherTaps(IntLanes first, IntLanes above, Lanes& a, Lanes& b, Lanes& c, Lanes& e) const
    {
        float taps[4][kLanes];
        for (int k = 0; k < kLanes; ++k)
        {
            // A delay under 3 samples reaches slots its own push has not refilled yet: as a ring of
            // the nominal length they still hold what was written one length before.
            const int firstAhead = 1 + above[k]; // taps from this one on lie ahead
            for (int j = 0; j < 4; ++j)
                taps[j][k] = buffer[static_cast<std::size_t>((first[k] + j - (j >= firstAhead ? nominal : 0)) & mask)];
        }
        a = loadLanes(taps[0]);
        b = loadLanes(taps[1]);
        c = loadLanes(taps[2]);
        e = loadLanes(taps[3]);
    }

    std::vector<float> buffer;
    int mask = 0;
    int write = 0;
    int nominal = 4;
    float longestDelay = 1.0f;
};

} // namespace tvq
