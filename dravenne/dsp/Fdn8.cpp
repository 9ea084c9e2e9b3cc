// The room's loops are built once per processor family with Google Highway, which picks the build
// the processor runs; the parts under the guard are built once. Each line is read, mixed and
// written a run of samples at a time; the dampings, a chain from sample to sample, run the eight
// lines as the lanes of one vector where a vector holds eight. Every build rounds like plain
// scalar code (no fused multiply-add), so all give the same samples.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dravenne/dsp/Fdn8.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Fdn8.h"

#include "tapedeck/FastSine.h"

#include "OnePole.h"

#include <algorithm>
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

// The steps of a run in plain loops, built into each processor family's kernel below, where the
// compiler takes them a vector of samples at a time.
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

    // Each line's reads over the run, line by line: linear between floor(delay) and floor(delay) + 1
    // positions behind the write of its sample. Every read lies behind the run's first write.
    [[gnu::always_inline]] static inline void readLines(Fdn8& room, const float* first, const float* second, int n,
                                                        float (&reads)[Fdn8::lines][DelayBuffer::maxRun]) noexcept
    {
        constexpr int maxRun = DelayBuffer::maxRun;
        for (int j = 0; j < Fdn8::lines; ++j)
        {
            const DelayBuffer& line = room.line[j];
            const float farthest = room.longestRead[j];
            const float length = room.lineLength[j];
            const float* const modulation = fdnModulatedBy[j] == 1.0f ? first : fdnModulatedBy[j] == 2.0f ? second : nullptr;
            if (modulation == nullptr)
                line.readStillRun(RingTap::at(length, farthest), n, reads[j]);
            else
            {
                float delay[maxRun];
                for (int i = 0; i < n; ++i)
                    delay[i] = length + modulation[i];
                line.readMovingRun(delay, farthest, n, reads[j]);
            }
        }
    }

    // The mix of each sample: a Householder reflection plus the diffused input back into the
    // lines, and the two outputs, each summed line by line in order.
    [[gnu::always_inline]] static inline void mixAndWrite(Fdn8& room, const float (&out)[Fdn8::lines][DelayBuffer::maxRun],
                                                          const float* diffused, float* outLeft, float* outRight, int n) noexcept
    {
        constexpr int maxRun = DelayBuffer::maxRun;
        float sum[maxRun];
        for (int i = 0; i < n; ++i)
            sum[i] = 0.0f;
        for (int j = 0; j < Fdn8::lines; ++j)
            for (int i = 0; i < n; ++i)
                sum[i] += out[j][i];
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = 0.35f * (out[0][i] + out[1][i] - out[2][i] + out[3][i] - out[4][i] - out[5][i] + out[6][i] + 0.5f * out[7][i]);
            outRight[i] = 0.35f * (out[0][i] - out[1][i] + out[2][i] + out[3][i] + out[4][i] - out[5][i] - 0.5f * out[6][i] - out[7][i]);
        }
        for (int j = 0; j < Fdn8::lines; ++j)
        {
            float back[maxRun];
            for (int i = 0; i < n; ++i)
                back[i] = out[j][i] - 0.25f * sum[i] + fdnInputSign[j] * diffused[i];
            room.line[j].writeRun(back, n);
        }
    }

    // The lines' damping coefficients, their losses and the damping states.
    struct Damping
    {
        const float *coefficient, *gain;
        float* state;
    };
    [[gnu::always_inline]] static inline Damping damping(Fdn8& room) noexcept
    {
        return { room.damping, room.lineGain, room.dampingState };
    }
};

} // namespace dvn

#endif // DRAVENNE_FDN8_ONCE

HWY_BEFORE_NAMESPACE();
namespace dvn::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// An 8 x 8 block turned over: v[r] lane c becomes v[c] lane r.
template <class D, class V>
HWY_INLINE void transpose8(D d, V (&v)[8])
{
    const hn::Repartition<std::uint64_t, D> d64;
    auto lower = [&](V a, V b) { return hn::BitCast(d, hn::InterleaveLower(d64, hn::BitCast(d64, a), hn::BitCast(d64, b))); };
    auto upper = [&](V a, V b) { return hn::BitCast(d, hn::InterleaveUpper(d64, hn::BitCast(d64, a), hn::BitCast(d64, b))); };
    const V t0 = hn::InterleaveLower(d, v[0], v[1]), t1 = hn::InterleaveUpper(d, v[0], v[1]);
    const V t2 = hn::InterleaveLower(d, v[2], v[3]), t3 = hn::InterleaveUpper(d, v[2], v[3]);
    const V t4 = hn::InterleaveLower(d, v[4], v[5]), t5 = hn::InterleaveUpper(d, v[4], v[5]);
    const V t6 = hn::InterleaveLower(d, v[6], v[7]), t7 = hn::InterleaveUpper(d, v[6], v[7]);
    const V u0 = lower(t0, t2), u1 = upper(t0, t2), u2 = lower(t1, t3), u3 = upper(t1, t3);
    const V u4 = lower(t4, t6), u5 = upper(t4, t6), u6 = lower(t5, t7), u7 = upper(t5, t7);
    v[0] = hn::ConcatLowerLower(d, u4, u0);
    v[1] = hn::ConcatLowerLower(d, u5, u1);
    v[2] = hn::ConcatLowerLower(d, u6, u2);
    v[3] = hn::ConcatLowerLower(d, u7, u3);
    v[4] = hn::ConcatUpperUpper(d, u4, u0);
    v[5] = hn::ConcatUpperUpper(d, u5, u1);
    v[6] = hn::ConcatUpperUpper(d, u6, u2);
    v[7] = hn::ConcatUpperUpper(d, u7, u3);
}
#endif

// Each line's damping and loss over the run, one sample after another. Where a vector holds the
// eight lines, a block of eight samples is turned over so the lines run as its lanes.
template <class D>
HWY_INLINE void dampLines(D d, const float* coefficient, const float* gain, float* state,
                          const float (&reads)[Fdn8::lines][DelayBuffer::maxRun], float (&out)[Fdn8::lines][DelayBuffer::maxRun], int n)
{
    constexpr int lines = Fdn8::lines;
#if HWY_TARGET != HWY_SCALAR
    if constexpr (hn::MaxLanes(D()) == lines)
    {
        using V = hn::Vec<D>;
        const V c = hn::LoadU(d, coefficient), g = hn::LoadU(d, gain);
        V s = hn::LoadU(d, state);
        for (int b = 0; b < n; b += lines)
        {
            V v[lines];
            for (int j = 0; j < lines; ++j)
                v[j] = hn::LoadU(d, reads[j] + b);
            transpose8(d, v);
            const int count = std::min(lines, n - b);
            for (int k = 0; k < lines; ++k)
                if (k < count)
                {
                    s = hn::Add(s, hn::Mul(hn::Sub(v[k], s), c));
                    v[k] = hn::Mul(s, g);
                }
                else
                    v[k] = hn::Zero(d);
            transpose8(d, v);
            for (int j = 0; j < lines; ++j)
                hn::StoreU(v[j], d, out[j] + b);
        }
        hn::StoreU(s, d, state);
    }
    else
#endif
    {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < lines; ++j)
            {
                state[j] += (reads[j][i] - state[j]) * coefficient[j];
                out[j][i] = state[j] * gain[j];
            }
    }
}

void fdnRun(Fdn8& room, const float* in, float* outLeft, float* outRight, int n)
{
    constexpr int maxRun = DelayBuffer::maxRun;
    constexpr int lines = Fdn8::lines;
    static_assert(maxRun % lines == 0);
    float diffused[maxRun], first[maxRun], second[maxRun];
    Fdn8Run::diffuseAndModulate(room, in, diffused, first, second, n);

    HWY_ALIGN float reads[lines][maxRun];
    HWY_ALIGN float out[lines][maxRun];
    Fdn8Run::readLines(room, first, second, n, reads);
    for (int j = 0; j < lines; ++j) // a whole last block of eight for the vectors
        for (int i = n; i < (n + lines - 1) / lines * lines; ++i)
            reads[j][i] = 0.0f;

    const auto damping = Fdn8Run::damping(room);
    dampLines(hn::CappedTag<float, lines>(), damping.coefficient, damping.gain, damping.state, reads, out, n);

    Fdn8Run::mixAndWrite(room, out, diffused, outLeft, outRight, n);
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
    for (int j = 0; j < lines; ++j)
    {
        const auto capacity = std::max(static_cast<std::int32_t>(std::ceil(sampleRate * lineCapacitySeconds[j])) + 8, 4);
        line[j].allocate(capacity);
        longestRead[j] = static_cast<float>(capacity - 2);
    }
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
    for (auto& l : line)
        l.clear();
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
