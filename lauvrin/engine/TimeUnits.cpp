// The reverse unit's loops are built once per processor family (see VectorBuilds.h): the file is
// compiled again for each; the code inside the guard only once.
#undef HWY_TARGET_INCLUDE
// Three units that replay recent input from ring buffers: a tempo-synced echo, a reverse effect
// made of two overlapping taps, and a stutter that repeats a captured slice. Each process call
// derives its lengths in samples from the tempo, limits them to what allocate reserved, and then
// works on the block in place. Write positions, filters and counters persist between blocks, so
// splitting the audio differently does not restart an effect. The input has to reach the ring
// before the output overwrites it in the same array.
#define HWY_TARGET_INCLUDE "lauvrin/engine/TimeUnits.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/TimeUnits.h"
#include "lauvrin/engine/VectorBuilds.h"

#include "lauvrin/engine/NoteLengths.h"
#include "tapedeck/FastSine.h"
#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef LAUVRIN_TIME_UNITS_ONCE
#define LAUVRIN_TIME_UNITS_ONCE

namespace mqe::units
{
namespace
{
// 2.6 s per channel: room for the longest echo, and for two of the longest reverse chunks.
int longLineLength(double sr) { return static_cast<int>(std::floor(sr * 2.6)) + 4; }
} // namespace

void DelayFx::allocate() { lines.allocate(longLineLength(sr)); }

void DelayFx::reset()
{
    lines.reset();
    tone[0].reset();
    tone[1].reset();
    // Negative means that no length is set yet: the next block jumps straight to its target
    // instead of gliding there from an old one.
    current = -1.0f;
}

void DelayFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                      const FxContext& context)
{
    if (! prepared)
        return;
    // Variants 7 to 13 reuse the seven lengths in ping-pong form, so variant 9 has the length of
    // variant 2. The second modulo brings negative variants into range: −1 gives 6.
    const float length = notes::delayLengths[((variant % 7) + 7) % 7];
    const float target = std::clamp(static_cast<float>(beatSamples(sr, context.bpm)) * length, 16.0f,
                                    static_cast<float>(lines.length() - 4));
    if (current < 0.0f)
        current = target;
    // The share of the remaining distance covered per sample, so a tempo change bends the echo
    // smoothly instead of clicking. At 48 kHz it is about 0.00014.
    const float glide = 1.0f - static_cast<float>(std::exp(-1.0 / (0.15 * sr))); // 150 ms
    const float toneStep = OnePole::step(p[1], sr);
    const float dry = 1.0f - 0.3f * p[2];
    const float feedback = p[0];
    const bool pingPong = variant >= 7;
    // Up to 3 % longer on the right, which widens the echo: 24000 samples become 24720. The
    // ping-pong form leaves it out to keep both sides equal.
    const float rightStretch = 1.0f + 0.03f * p[3];
    for (int i = 0; i < numSamples; ++i)
    {
        current += (target - current) * glide;
        // Both taps are read before either ring is written, so the crossed feedback uses values of
        // the same instant.
        const float tapL = lines.read(0, current);
        const float tapR = lines.read(1, pingPong ? current : current * rightStretch);
        const float l = tone[0].process(tapL, toneStep);
        const float r = tone[1].process(tapR, toneStep);
        if (pingPong)
        {
            // The input enters on the left; every echo crosses to the other side.
            lines.write(0, bvx::fastTanh((left[i] + right[i]) * 0.5f + r * feedback));
            lines.write(1, bvx::fastTanh(l * feedback));
        }
        else
        {
            lines.write(0, bvx::fastTanh(l * feedback + left[i]));
            lines.write(1, bvx::fastTanh(r * feedback + right[i]));
        }
        left[i] = left[i] * dry + l * p[2];
        right[i] = right[i] * dry + r * p[2];
        lines.advance();
    }
}

void ReverseFx::allocate() { lines.allocate(longLineLength(sr)); }

void ReverseFx::reset()
{
    lines.reset();
    sides[0] = Side {};
    sides[1] = Side {};
}

int ReverseFx::chunkLength(double samples) const noexcept
{
    // At offset j a tap reads 2j + 1 samples behind the write position, which approaches two
    // chunks at the end. Half the ring less a margin keeps it from reaching samples already
    // overwritten.
    const int longest = lines.length() / 2 - 4;
    // Written as a negation so that NaN also ends up at the minimum.
    if (! (samples >= 256.0))
        return 256;
    return static_cast<int>(std::min(samples, static_cast<double>(longest)));
}

void ReverseFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                        const FxContext& context)
{
    if (! prepared)
        return;
    const double chunk = beatSamples(sr, context.bpm) * notes::reverseChunks[std::clamp(variant, 0, 2)];
    const int lengthL = chunkLength(static_cast<double>(static_cast<int>(chunk)));
    // The right chunk is up to 8 % longer than the left, so the two sides drift apart.
    const int lengths[2] = { lengthL, chunkLength(static_cast<double>(static_cast<int>((p[3] * 0.08 + 1.0) * lengthL))) };
    for (int start = 0; start < numSamples; start += kMaxRun)
        run(left + start, right + start, std::min(kMaxRun, numSamples - start), p, lengths);
}

MQE_BUILD_INLINE void ReverseFx::runBody(float* left, float* right, int n, const float* p, const int* lengths) noexcept
{
    const float toneStep = OnePole::step(p[2], sr);
    const float dry = 1.0f - 0.3f * p[0];
    const float feedback = p[1];
    const float pi = std::numbers::pi_v<float>;
    const int size = lines.length();
    float* channels[2] = { left, right };
    // The remainders below only divide when a chunk shrank since the last block.
    const auto wrapped = [](int j, int length) { return j < length ? j : j % length; };
    for (int c = 0; c < 2; ++c)
    {
        // Where the two taps read and their window positions follow from the counter and the write
        // position alone, so they are laid out for the run first; the windows' sines then come in
        // one vectorised loop, and only the reads, the tone filter and the writes go sample by sample.
        Side& side = sides[c];
        // With a length of 1000 the first tap restarts at counter 0 and the second at counter 500,
        // each taking the write position of that moment as its anchor. An anchor of 5000 then
        // plays 4999 down to 4000.
        const int length = lengths[c];
        const int half = length / 2;
        int reads[2][kMaxRun];
        float steps[2][kMaxRun];
        // A local copy, because both channels have to start from the same shared position; that
        // one moves on only after both are done.
        int position = lines.writePosition;
        for (int i = 0; i < n; ++i)
        {
            const int j1 = wrapped(side.counter, length);
            const int j2 = wrapped(side.counter + half < length ? side.counter + half : side.counter + half - length, length);
            if (j1 == 0)
                side.anchor1 = position;
            if (j2 == 0)
                side.anchor2 = position;
            // Each tap plays the chunk before its anchor backwards, less than a ring away.
            const int read1 = side.anchor1 - 1 - j1, read2 = side.anchor2 - 1 - j2;
            reads[0][i] = read1 < 0 ? read1 + size : read1;
            reads[1][i] = read2 < 0 ? read2 + size : read2;
            steps[0][i] = static_cast<float>(j1);
            steps[1][i] = static_cast<float>(j2);
            // A counter left beyond a chunk that has shrunk also returns to 0 here.
            side.counter = side.counter + 1 >= length ? 0 : side.counter + 1;
            position = position + 1 >= size ? 0 : position + 1;
        }
        // sin² windows, half a chunk apart, that sum to one.
        float windows[2][kMaxRun];
        const float span = static_cast<float>(length);
        // Each window is 0 when its tap restarts, which hides the jump to a new anchor. The other
        // tap is then near its peak. The squaring follows where the taps are summed.
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < n; ++i)
                windows[t][i] = bvx::fastSin(pi * steps[t][i] / span);
        DelayBuffer& line = lines.line[c];
        float* const x = channels[c];
        position = lines.writePosition;
        // At the start of a chunk a tap reads the sample written just before, possibly in this
        // same run, so reads and writes have to stay interleaved in this order.
        for (int i = 0; i < n; ++i)
        {
            const float taps = line[reads[0][i]] * windows[0][i] * windows[0][i] + line[reads[1][i]] * windows[1][i] * windows[1][i];
            const float wet = side.tone.process(taps, toneStep);
            line[position] = bvx::fastTanh(wet * feedback + x[i]);
            x[i] = x[i] * dry + wet * p[0];
            position = position + 1 >= size ? 0 : position + 1;
        }
    }
    for (int i = 0; i < n; ++i)
        lines.advance();
}

void StutterFx::allocate()
{
    // The ring is twice as long as a grab because decide may look back almost two slices: one
    // whole slice plus the part of the current one already played.
    const int length = static_cast<int>(std::floor(sr * 2.5)) + 4;
    history.allocate(length);
    for (auto& channel : grab)
        channel.assign(static_cast<std::size_t>(length / 2), 0.0f);
}

void StutterFx::reset()
{
    history.reset();
    for (auto& channel : grab)
        std::fill(channel.begin(), channel.end(), 0.0f);
    clock = 0.0;
    // The clock starts at 0, so slice index 0 differs from this and the first sample already calls
    // decide.
    lastSlice = -1;
    active = reverse = false;
    grabLength = 0;
    repeats = 0;
    repeatGain = 1.0f;
}

// Called when the slice index changes. It either continues the current burst, ends it, or captures
// a new slice. Ending returns at once, so at least one slice passes unprocessed before the next
// burst can start.
void StutterFx::decide(int sliceLength, int slicePhase, const float* p) noexcept
{
    if (active)
    {
        // The first playing leaves `repeats` at 0 and up to eight repeats follow, so a burst lasts
        // nine slices at most. With p[1] at 0.5 their gains are 1, 0.5, 0.25 and so on.
        if (repeats > 7)
            active = false;
        else if (p[2] > random.nextFloat())
        {
            ++repeats;
            repeatGain *= p[1];
        }
        else
            active = false;
        return;
    }
    if (! (p[0] > random.nextFloat()))
        return;
    reverse = p[3] > random.nextFloat();
    active = true;
    repeats = 0;
    repeatGain = 1.0f;
    // The slice that ended just before this one began: positions w − v − S .. w − v − 1.
    const int first = history.writePosition - slicePhase - sliceLength;
    // Copied out of the ring, because recording goes on during the burst and would overwrite the
    // slice in time.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < sliceLength; ++k)
            grab[c][static_cast<std::size_t>(k)] = history.line[c].at(first + k);
    grabLength = sliceLength;
}

void StutterFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                        const FxContext& context)
{
    if (! prepared)
        return;
    const double beat = beatSamples(sr, context.bpm);
    const int longest = history.length() / 2 - 4;
    const double wanted = notes::stutterSlices[std::clamp(variant, 0, 3)] * beat;
    const int slice = wanted < 64.0 ? 64 : std::min(static_cast<int>(wanted), longest);
    // A quarter of the slice, at most 96 samples: 16 for a slice of 64, and 96 for one of 400.
    const float fade = std::min(static_cast<float>(slice) / 4.0f, 96.0f);
    // With 24000 samples per beat, a ppq of 2.5 sets the clock to 60000; slices of 6000 then give
    // index 10 and phase 0. When the song stops, the clock runs on from its last value.
    if (context.playing && std::isfinite(context.ppq) && context.ppq >= 0.0)
        clock = beat * context.ppq; // locked to the song while it plays
    float* channels[2] = { left, right };
    for (int i = 0; i < numSamples; ++i)
    {
        // The untouched input is recorded, also during a burst, so a later grab never contains the
        // stutter's own output.
        history.write(0, left[i]);
        history.write(1, right[i]);
        const auto position = static_cast<std::int64_t>(clock);
        const std::int64_t index = position / slice;
        const int phase = static_cast<int>(position % slice);
        // A jump in the song or a new slice length changes the index too, so decide can be called
        // in mid-slice; that is why it receives the phase.
        if (index != lastSlice)
        {
            lastSlice = index;
            decide(slice, phase, p);
        }
        if (active)
        {
            // The slice length may have changed since the grab. A longer slice then holds the last
            // sample reached instead of reading past the grab.
            const int at = std::clamp(reverse ? grabLength - 1 - phase : phase, 0, grabLength - 1);
            // Crossfades between input and grab at both ends of the slice. With a slice of 64 and
            // a fade of 16 it is 0 at phase 0, 0.5 at phase 8, 1 from 16 to 48 and 0.5 again at
            // 56.
            const float envelope = std::min(static_cast<float>(slice - phase) / fade, std::min(static_cast<float>(phase) / fade, 1.0f));
            for (int c = 0; c < 2; ++c)
            {
                const float x = channels[c][i];
                channels[c][i] = x + (grab[c][static_cast<std::size_t>(at)] * repeatGain - x) * envelope;
            }
        }
        history.advance();
        clock += 1.0;
    }
}
} // namespace mqe::units

#endif // LAUVRIN_TIME_UNITS_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
// A free function per processor build, since Highway's dispatch table holds function pointers; the
// unit is therefore passed as an argument.
void reverseRun(units::ReverseFx& unit, float* left, float* right, int n, const float* p, const int* lengths)
{
    unit.runBody(left, right, n, p, lengths);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(reverseRun);

void units::ReverseFx::run(float* left, float* right, int n, const float* p, const int* lengths) noexcept
{
    HWY_DYNAMIC_DISPATCH(reverseRun)(*this, left, right, n, p, lengths);
}
} // namespace mqe
#endif
