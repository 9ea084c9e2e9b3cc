// The room's eight lines run side by side as the lanes of one vector (two or more on narrower
// processors): the vector loop is built once per processor family with Google Highway, which
// picks the build the processor runs; the parts under the guard are built once. Every build
// rounds like plain scalar code (no fused multiply-add), so all give the same samples.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3 | HWY_AVX3_DL)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dravenne/dsp/Fdn8.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Fdn8.h"

#include "tapedeck/FastSine.h"

#include "OnePole.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#ifndef DRAVENNE_FDN8_ONCE
#define DRAVENNE_FDN8_ONCE

namespace dvn
{

namespace
{
constexpr double lineCapacitySeconds[Fdn8::lines] = { 0.03787, 0.04403, 0.04909, 0.05437, 0.06163, 0.06889, 0.07703, 0.08451 };
constexpr double lineBaseSeconds[Fdn8::lines] = { 0.0317, 0.0373, 0.0419, 0.0467, 0.0533, 0.0599, 0.0673, 0.0741 };
constexpr double diffuserSeconds[Fdn8::diffusers] = { 0.0047, 0.0036, 0.0127, 0.0093 };
constexpr float diffuserGain[Fdn8::diffusers] = { 0.7f, 0.7f, 0.625f, 0.625f };
constexpr int recomputeEvery = 16;
} // namespace

// The sign with which each line takes the diffused input.
inline constexpr float fdnInputSign[Fdn8::lines] = { 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f };
// Which LFO moves each line: lines 1 and 6 the first, 4 and 7 the second, the others hold still.
inline constexpr float fdnModulatedBy[Fdn8::lines] = { 1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 2.0f, 0.0f };

// The diffusion and the two LFOs of a run, plain loops built into each processor family's kernel
// below, where the compiler takes them a vector of samples at a time.
struct Fdn8Run
{
    [[gnu::always_inline]] static inline void diffuseAndModulate(Fdn8& room, const float* in, float* diffused,
                                                                 float* first, float* second, int n) noexcept
    {
        constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
        std::copy(in, in + n, diffused);
        for (int d = 0; d < Fdn8::diffusers; ++d)
            allpassRun(room.diffuser[d], room.diffuserLength[d], diffuserGain[d], diffused, n);

        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < 2; ++k)
            {
                room.lfoPhase[k] += room.lfoIncrement[k];
                if (room.lfoPhase[k] >= 1.0f)
                    room.lfoPhase[k] -= 1.0f;
            }
            first[i] = twoPi * room.lfoPhase[0];
            second[i] = twoPi * room.lfoPhase[1];
        }
        for (int i = 0; i < n; ++i)
        {
            first[i] = bvx::fastSin(first[i]) * room.modulationDepth;
            second[i] = bvx::fastSin(second[i]) * room.modulationDepth;
        }
    }

    // What the lines' loop works on over the run; `finish` moves the lines on past it.
    [[gnu::always_inline]] static inline Fdn8::LineRun lines(Fdn8& room, const float* first, const float* second,
                                                             const float* diffused, float* outLeft, float* outRight, int n) noexcept
    {
        return { room.frames.data(), room.frameMask, room.frameIndex, room.lineLength, room.longestRead, room.lineGain,
                 room.damping, room.dampingState, first, second, diffused, outLeft, outRight, n };
    }

    [[gnu::always_inline]] static inline void finish(Fdn8& room, int n) noexcept
    {
        room.frameIndex = (room.frameIndex + n) & room.frameMask;
    }
};

} // namespace dvn

#endif // DRAVENNE_FDN8_ONCE

HWY_BEFORE_NAMESPACE();
namespace dvn::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

HWY_INLINE void fdnLines(const Fdn8::LineRun& run)
{
    constexpr int lines = Fdn8::lines;
    const hn::CappedTag<float, lines> d;
    const hn::RebindToSigned<decltype(d)> di;
    const int width = static_cast<int>(hn::Lanes(d));
    HWY_ALIGN float rows[DelayBuffer::maxRun * lines];
    // Lane by lane: the processors' gather instructions are slower here than plain loads.
    auto gather = [&](const float* base, hn::Vec<decltype(di)> index) {
        HWY_ALIGN std::int32_t at[lines];
        HWY_ALIGN float value[lines];
        hn::Store(index, di, at);
        for (int k = 0; k < width; ++k)
            value[k] = base[at[k]];
        return hn::Load(d, value);
    };

    // Each line's read (linear between floor(delay) and floor(delay) + 1 frames behind the write of
    // its sample), its damping and its loss, one sample after another, the lines as lanes. Every
    // read lies behind the run's first write.
    for (int q = 0; q < lines; q += width)
    {
        const auto length = hn::LoadU(d, run.length + q);
        const auto farthest = hn::LoadU(d, run.farthest + q);
        const auto gain = hn::LoadU(d, run.gain + q);
        const auto coefficient = hn::LoadU(d, run.coefficient + q);
        const auto byFirst = hn::Eq(hn::LoadU(d, fdnModulatedBy + q), hn::Set(d, 1.0f));
        const auto bySecond = hn::Eq(hn::LoadU(d, fdnModulatedBy + q), hn::Set(d, 2.0f));
        const auto lane = hn::Iota(di, q);
        const auto mask = hn::Set(di, run.mask);
        const auto one = hn::Set(d, 1.0f);
        const auto oneFrame = hn::Set(di, 1);
        auto state = hn::LoadU(d, run.state + q);
        for (int i = 0; i < run.n; ++i)
        {
            const auto modulation = hn::IfThenElse(byFirst, hn::Set(d, run.first[i]), hn::IfThenElseZero(bySecond, hn::Set(d, run.second[i])));
            const auto delay = hn::Min(hn::Max(hn::Add(length, modulation), one), farthest);
            const auto whole = hn::ConvertTo(di, delay);
            const auto fraction = hn::Sub(delay, hn::ConvertTo(d, whole));
            const auto newer = hn::And(hn::Sub(hn::Set(di, run.write + i), whole), mask);
            const auto older = hn::And(hn::Sub(newer, oneFrame), mask);
            const auto a = gather(run.ring, hn::Add(hn::ShiftLeft<3>(newer), lane));
            const auto b = gather(run.ring, hn::Add(hn::ShiftLeft<3>(older), lane));
            const auto read = hn::Add(a, hn::Mul(fraction, hn::Sub(b, a)));
            state = hn::Add(state, hn::Mul(hn::Sub(read, state), coefficient));
            hn::StoreU(hn::Mul(state, gain), d, rows + lines * i + q);
        }
        hn::StoreU(state, d, run.state + q);
    }

    // The mix of each sample: a Householder reflection plus the diffused input back into the lines,
    // and the two outputs, each summed line by line in order.
    for (int i = 0; i < run.n; ++i)
    {
        const float* const o = rows + lines * i;
        float sum = 0.0f;
        for (int j = 0; j < lines; ++j)
            sum += o[j];
        run.outLeft[i] = 0.35f * (o[0] + o[1] - o[2] + o[3] - o[4] - o[5] + o[6] + 0.5f * o[7]);
        run.outRight[i] = 0.35f * (o[0] - o[1] + o[2] + o[3] + o[4] - o[5] - 0.5f * o[6] - o[7]);

        float* const frame = run.ring + static_cast<std::ptrdiff_t>((run.write + i) & run.mask) * lines;
        const auto reflected = hn::Set(d, 0.25f * sum);
        const auto input = hn::Set(d, run.diffused[i]);
        for (int q = 0; q < lines; q += width)
            hn::StoreU(hn::Add(hn::Sub(hn::LoadU(d, o + q), reflected), hn::Mul(hn::LoadU(d, fdnInputSign + q), input)), d, frame + q);
    }
}

void fdnRun(Fdn8& room, const float* in, float* outLeft, float* outRight, int n)
{
    constexpr int maxRun = DelayBuffer::maxRun;
    float diffused[maxRun], first[maxRun], second[maxRun];
    Fdn8Run::diffuseAndModulate(room, in, diffused, first, second, n);
    fdnLines(Fdn8Run::lines(room, first, second, diffused, outLeft, outRight, n));
    Fdn8Run::finish(room, n);
}

} // namespace dvn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dvn
{

HWY_EXPORT(fdnRun);

void Fdn8::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    std::int32_t longest = 0;
    for (int j = 0; j < lines; ++j)
    {
        const auto capacity = std::max(static_cast<std::int32_t>(std::ceil(sampleRate * lineCapacitySeconds[j])) + 8, 4);
        longestRead[j] = static_cast<float>(capacity - 2);
        longest = std::max(longest, capacity);
    }
    const auto frameCount = std::bit_ceil(static_cast<std::uint32_t>(longest));
    frames.assign(static_cast<std::size_t>(frameCount) * lines, 0.0f);
    frameMask = static_cast<std::int32_t>(frameCount - 1);
    frameIndex = 0;
    for (int d = 0; d < diffusers; ++d)
    {
        diffuserLength[d] = std::max(static_cast<std::int32_t>(std::lround(sampleRate * diffuserSeconds[d])), 1);
        diffuser[d].allocate(diffuserLength[d] + 4);
    }
    sizeCoefficient = timeConstantCoefficient(0.15, sampleRate);
    lfoIncrement[0] = static_cast<float>(0.53 / sampleRate);
    lfoIncrement[1] = static_cast<float>(0.81 / sampleRate);
    reset();
}

void Fdn8::reset() noexcept
{
    std::fill(frames.begin(), frames.end(), 0.0f);
    for (auto& d : diffuser)
        d.clear();
    for (auto& s : dampingState)
        s = 0.0f;
    lfoPhase[0] = 0.0f;
    lfoPhase[1] = 0.37f;
    size = sizeTarget;
    lengthsSize = -1.0f;
}

void Fdn8::setDampingCoefficient(float c) noexcept
{
    for (auto& d : damping)
        d = c;
}

void Fdn8::process(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    // One glide step of the size per sample; once a step no longer moves it, none will.
    auto glide = [this](int samples) {
        for (int i = 0; i < samples; ++i)
        {
            const float next = size + (sizeTarget - size) * sizeCoefficient;
            if (next == size)
                return;
            size = next;
        }
    };

    for (int i = 0; i < n;)
    {
        glide(1);
        if (i % recomputeEvery == 0 && (size != lengthsSize || decaySeconds != lengthsDecay))
        {
            lengthsSize = size;
            lengthsDecay = decaySeconds;
            for (int j = 0; j < lines; ++j)
            {
                lineLength[j] = static_cast<float>(sampleRate * lineBaseSeconds[j]) * size;
                lineGain[j] = static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(lineLength[j])
                                                                  / (sampleRate * static_cast<double>(decaySeconds))));
            }
        }

        // The run ends with the group of 16, unless the size has come to rest and the lengths
        // follow it and the decay (then the next groups derive nothing), and before a line would
        // read a sample of the run itself.
        const bool atRest = size == lengthsSize && decaySeconds == lengthsDecay
                            && size + (sizeTarget - size) * sizeCoefficient == size;
        float shortest = longestRead[0];
        for (int j = 0; j < lines; ++j)
            shortest = std::min(shortest, std::min(lineLength[j], longestRead[j]));
        const int reach = std::max(static_cast<int>(shortest - modulationDepth) - 1, 1);
        const int groupEnd = atRest ? n : (i / recomputeEvery + 1) * recomputeEvery;
        const int end = std::min({ n, groupEnd, i + reach, i + DelayBuffer::maxRun });

        glide(end - i - 1);
        processRun(in + i, outLeft + i, outRight + i, end - i);
        i = end;
    }
}

void Fdn8::processRun(const float* in, float* outLeft, float* outRight, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(fdnRun)(*this, in, outLeft, outRight, n);
}

} // namespace dvn
#endif // HWY_ONCE
