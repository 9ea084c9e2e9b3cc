#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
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
// whose length is a power of two (`mask` = length - 1).
[[gnu::always_inline]] inline float readRing(const float* ring, std::int32_t mask, std::int32_t write, RingTap tap) noexcept
{
    const std::int32_t newer = (write - tap.whole) & mask;
    const std::int32_t older = (newer - 1) & mask;
    const float a = ring[newer];
    return a + tap.fraction * (ring[older] - a);
}

// The same for a delay d (positions, limited to 1..farthest) that moves from sample to sample.
[[gnu::always_inline]] inline float readRing(const float* ring, std::int32_t mask, std::int32_t write, float d,
                                             float farthest) noexcept
{
    return readRing(ring, mask, write, RingTap::at(d, farthest));
}

// A circular delay line of the reverbs. Reads count positions behind the next write position:
// position 1 is the newest sample. `size` is the line's length as its owner asked for it (reads
// reach no further back than that); the storage behind it is rounded up to a power of two with
// room for a run of samples more, so positions wrap with a mask and a run written ahead of its
// reads never overwrites what those reads need.
struct DelayBuffer
{
    // The longest run the run functions take in one go.
    static constexpr int maxRun = 32;

    std::vector<float> data;
    std::int32_t writeIndex = 0;
    std::int32_t size = 0;
    std::int32_t mask = 0;

    void allocate(std::int32_t length)
    {
        const auto capacity = std::bit_ceil(static_cast<std::uint32_t>(std::max(length, 1) + maxRun + 2));
        data.assign(capacity, 0.0f);
        size = length;
        mask = static_cast<std::int32_t>(capacity - 1);
        writeIndex = 0;
    }

    void clear() noexcept { std::fill(data.begin(), data.end(), 0.0f); }

    void write(float x) noexcept
    {
        data[static_cast<std::size_t>(writeIndex)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // n (<= maxRun + 2) consecutive samples, oldest first, the first `positions` behind the write
    // position: span[i] lies positions - i behind it. Points into the line unless the
    // samples wrap around its end; then they are gathered into `scratch`.
    const float* span(std::int32_t positions, int n, float* scratch) const noexcept
    {
        const std::int32_t start = (writeIndex - positions) & mask;
        if (start + n <= mask + 1)
            return data.data() + start;
        for (int i = 0; i < n; ++i)
            scratch[i] = data[static_cast<std::size_t>((start + i) & mask)];
        return scratch;
    }

    // What a line whose samples are each written and then read `positions` behind the next write
    // position gives over the n (<= maxRun) samples just written with writeRun.
    const float* spanAfterWrite(std::int32_t positions, int n, float* scratch) const noexcept
    {
        return span(positions + n - 1, n, scratch);
    }

    // Through a fixed fractional tap (RingTap), for the n samples about to be written, when the tap
    // reaches behind them all (tap.whole > n).
    void readRunAhead(RingTap tap, int n, float* out) const noexcept { interpolateRun(tap.whole, tap.fraction, n, out); }

    // Reads i = 0..n-1 (n <= maxRun) behind the write position of sample i of a run still to be
    // written, through a fixed tap: linear between tap.whole and tap.whole + 1 positions behind.
    // The run's reads must all lie behind its first write (tap.whole >= n).
    void readStillRun(RingTap tap, int n, float* out) const noexcept { interpolateRun(tap.whole + 1, tap.fraction, n, out); }

    // The same at delays d[i] (limited to 1..farthest) that move from sample to sample; with
    // `lead` 1, counted from the write position after sample i's write instead. Each read must lie
    // behind the run's first write (floor(d[i]) >= n + lead). A delay that moves by less than a
    // position over the run picks between two neighbouring runs of samples; one that moves further
    // is read sample by sample.
    void readMovingRun(const float* d, float farthest, int n, float* out, int lead = 0) const noexcept
    {
        std::int32_t whole[maxRun];
        float fraction[maxRun];
        for (int i = 0; i < n; ++i)
        {
            const RingTap tap = RingTap::at(d[i], farthest);
            whole[i] = tap.whole;
            fraction[i] = tap.fraction;
        }
        std::int32_t nearest = std::numeric_limits<std::int32_t>::max(), furthest = 0;
        for (int i = 0; i < n; ++i)
        {
            nearest = std::min(nearest, whole[i]);
            furthest = std::max(furthest, whole[i]);
        }
        if (n > 0 && furthest - nearest <= 1)
        {
            float scratch[maxRun + 2];
            // s[i + 2] is `nearest` positions behind sample i's write, s[i + 1] one further.
            const float* const __restrict s = span(nearest + 2 - lead, n + 2, scratch);
            for (int i = 0; i < n; ++i)
            {
                const bool further = whole[i] != nearest;
                const float newer = further ? s[i + 1] : s[i + 2];
                const float older = further ? s[i] : s[i + 1];
                out[i] = newer + fraction[i] * (older - newer);
            }
        }
        else
            for (int i = 0; i < n; ++i)
                out[i] = readRing(data.data(), mask, writeIndex + lead + i, RingTap { whole[i], fraction[i] });
    }

    // Reads i = 0..n-1 between the samples `olderPositions` - i and `olderPositions` - i - 1 behind
    // the write position.
    void interpolateRun(std::int32_t olderPositions, float fraction, int n, float* out) const noexcept
    {
        float scratch[maxRun + 1];
        const float* const __restrict s = span(olderPositions, n + 1, scratch); // s[i] older, s[i + 1] newer
        for (int i = 0; i < n; ++i)
            out[i] = s[i + 1] + fraction * (s[i] - s[i + 1]);
    }

    // n (<= maxRun) samples written one after another.
    void writeRun(const float* in, int n) noexcept
    {
        if (writeIndex + n <= mask + 1)
        {
            // Whole chunks and the room's half chunks as copies of a known length, which the
            // compiler makes a few vector moves instead of a library call.
            float* const to = data.data() + writeIndex;
            if (n == maxRun)
                std::memcpy(to, in, maxRun * sizeof(float));
            else if (n == maxRun / 2)
                std::memcpy(to, in, maxRun / 2 * sizeof(float));
            else
                std::memcpy(to, in, static_cast<std::size_t>(n) * sizeof(float));
        }
        else
            for (int i = 0; i < n; ++i)
                data[static_cast<std::size_t>((writeIndex + i) & mask)] = in[i];
        writeIndex = (writeIndex + n) & mask;
    }
};

// Schroeder allpasses in series with the line, over a run of n (<= maxRun) samples in place: each
// sample reads u `length` positions behind before writing v = x + gain·u and gives u - gain·v.
// Runs longer than the line are taken in pieces, so a piece never reads what it writes.
inline void allpassRun(DelayBuffer& line, std::int32_t length, float gain, float* x, int n) noexcept
{
    for (int start = 0; start < n;)
    {
        const int piece = std::min(n - start, length);
        float scratch[DelayBuffer::maxRun], v[DelayBuffer::maxRun];
        const float* const __restrict u = line.span(length, piece, scratch);
        float* const __restrict y = x + start;
        for (int i = 0; i < piece; ++i)
        {
            v[i] = y[i] + gain * u[i];
            y[i] = u[i] - gain * v[i];
        }
        line.writeRun(v, piece);
        start += piece;
    }
}

} // namespace dvn
