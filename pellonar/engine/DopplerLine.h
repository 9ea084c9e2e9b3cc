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

    // The taps lane by lane, for delays that do not round up alike: each lane's four taps are
    // neighbours, so they come in one load per lane and a transpose.
    [[gnu::noinline]] void gatherTaps(IntLanes first, IntLanes above, Lanes& a, Lanes& b, Lanes& c, Lanes& e) const
    {
        if (!allLanes(above >= 3))
        {
            gatherTapsAhead(first, above, a, b, c, e);
            return;
        }
        const Lanes r0 = loadLanes(buffer.data() + (first[0] & mask));
        const Lanes r1 = loadLanes(buffer.data() + (first[1] & mask));
        const Lanes r2 = loadLanes(buffer.data() + (first[2] & mask));
        const Lanes r3 = loadLanes(buffer.data() + (first[3] & mask));
        const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5); // a0 a1 b0 b1
        const Lanes t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5); // a2 a3 b2 b3
        const Lanes t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7); // c0 c1 e0 e1
        const Lanes t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7); // c2 c3 e2 e3
        a = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
        b = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
        c = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
        e = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
    }

    // A delay under 3 samples reaches slots its own push has not refilled yet: as a ring of the
    // nominal length they still hold what was written one length before.
    [[gnu::noinline]] void gatherTapsAhead(IntLanes first, IntLanes above, Lanes& a, Lanes& b, Lanes& c, Lanes& e) const
    {
        float taps[4][kLanes];
        for (int k = 0; k < kLanes; ++k)
        {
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
