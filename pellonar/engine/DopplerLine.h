#pragma once

#include <hwy/cache_control.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tvq
{

// The rotary speaker's delay line, read with 4-point Catmull-Rom interpolation at moving delays.
// A whole sub-block is pushed before it is read, and neighbouring samples are read together.
//
// Every read of the interpolation runs from the same four neighbouring taps a, b, c, e, and its
// cubic in the fraction f is b + f*(0.5*(c - a) + f*(a - 2.5*b + 2*c - 0.5*e + f*(0.5*(e - a) +
// 1.5*(b - c)))). The line keeps, for every slot, that cubic's four coefficients for the taps
// starting there, computed once when the last of the four is pushed (the same expressions, so a
// read gives exactly what the formula on the taps gives); a read is then four loads and three
// multiply-adds. Each array keeps a copy of its first slots past its end, so the coefficients of
// neighbouring reads lie side by side: when their delays round up to the same whole sample (nearly
// always, the delays drift by a few hundredths of a sample per sample) plain loads fetch them.
class DopplerLine
{
public:
    static constexpr int kGuard = 32; // slots copied past the end: room for reads of sixteen

    // What a reader needs, gathered in one place.
    struct View
    {
        const float* taps;                // the pushed samples
        std::array<const float*, 4> cubic; // b, 0.5*(c - a), a - 2.5*b + 2*c - 0.5*e, 0.5*(e - a) + 1.5*(b - c)
        int mask;
        int nominal;
    };

    // `nominalLength` is the line's length as heard: reads clamp to it. The storage adds room for
    // one sub-block pushed ahead of its reads. A line read only at one fixed delay of at least 3
    // samples (see readAtOneDelay in lanes/DopplerReads.h) needs no cubics.
    void allocate(int nominalLength, int blockAhead, bool withCubics = true)
    {
        nominal = nominalLength;
        longestDelay = static_cast<float>(nominalLength) - 4.0f;
        int size = 4;
        while (size < nominalLength + blockAhead + 4)
            size *= 2;
        const auto slots = static_cast<std::size_t>(size + kGuard);
        buffer.assign(slots, 0.0f);
        for (std::vector<float>& c : cubic)
            c.assign(withCubics ? slots : 0, 0.0f);
        mask = size - 1;
        write = 0;
    }

    void clear()
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (std::vector<float>& c : cubic)
            std::fill(c.begin(), c.end(), 0.0f);
        write = 0;
    }

    // Index the next push goes to.
    int writeIndex() const { return write; }

    float maximumDelay() const { return longestDelay; }

    // Four (eight, sixteen) consecutive reads as the rotary's kernels make them (see
    // lanes/DopplerReads.h), in the build Highway picks: lane k is the sample whose push left the
    // write index at `writeAfterFirst + k`, read `delays[k]` samples back (delay 1 is that sample
    // itself), exactly as readOne reads it.
    void readFour(int writeAfterFirst, const float* delays, float* out) const;
    void readEight(int writeAfterFirst, const float* delays, float* out) const;
    void readSixteen(int writeAfterFirst, const float* delays, float* out) const;

    View view() const
    {
        return {buffer.data(), {cubic[0].data(), cubic[1].data(), cubic[2].data(), cubic[3].data()}, mask, nominal};
    }

    // At most kMaxPush samples at a time: into the ring, then the cubics of the slots whose fourth
    // tap has just arrived.
    void push(const float* x, int count);

    // Asks for the slots the next push of `count` samples touches to be brought into the cache,
    // a while before the push, which would otherwise wait for them.
    void prefetchPush(int count) const
    {
        const auto fetch = [this, count](const std::vector<float>& slots) {
            if (slots.empty())
                return;
            constexpr int kPerLine = 64 / static_cast<int>(sizeof(float));
            for (int n = -3; n < count + kPerLine; n += kPerLine)
                hwy::Prefetch(slots.data() + ((write + n) & mask));
        };
        fetch(buffer);
        for (const std::vector<float>& c : cubic)
            fetch(c);
    }

    static constexpr int kMaxPush = 64;

    // What a push writes.
    struct Slots
    {
        float* taps;
        std::array<float*, 4> cubic;
        int mask;
    };

    // One read: the taps start at the slot of the sample `above` + 1 back from the one whose push
    // left the write index at `writeAfter`. A delay under 3 samples reaches slots its own push has
    // not refilled yet: as a ring of the nominal length they still hold what was written one length
    // before.
    static float readOne(const View& line, int writeAfter, int above, float f)
    {
        const int first = writeAfter - 1 - above;
        if (above >= 3)
        {
            const int slot = first & line.mask;
            return line.cubic[0][slot] + f * (line.cubic[1][slot] + f * (line.cubic[2][slot] + f * line.cubic[3][slot]));
        }
        float taps[4];
        const int firstAhead = 1 + above; // taps from this one on lie ahead
        for (int j = 0; j < 4; ++j)
            taps[j] = line.taps[(first + j - (j >= firstAhead ? line.nominal : 0)) & line.mask];
        const float a = taps[0], b = taps[1], c = taps[2], e = taps[3];
        return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
    }

private:
    std::vector<float> buffer;
    std::array<std::vector<float>, 4> cubic;
    int mask = 0;
    int write = 0;
    int nominal = 4;
    float longestDelay = 1.0f;
};

} // namespace tvq
