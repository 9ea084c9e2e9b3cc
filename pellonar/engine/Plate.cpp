// The plate's passes are built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts under the guards only once.
// Its eight lines fill eight lanes, and the space module it serves gains about 2 % from AVX-512
// over AVX2, so processors with AVX-512 run the AVX2 build.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3 | HWY_AVX3_DL)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/Plate.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Plate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#ifndef PELLONAR_PLATE_ONCE
#define PELLONAR_PLATE_ONCE

// A lambda in a loop built once per processor family is inlined, else it would be compiled
// without the loop's processor options.
#define PLN_PLATE_INLINE_LAMBDA __attribute__((always_inline))

namespace pln
{
namespace
{
// Nominal line lengths in milliseconds at size 1.
constexpr std::array<float, Plate::kLines> kPlateMs{23.1f, 27.7f, 31.3f, 36.9f, 41.3f, 45.7f, 51.1f, 57.7f};
// Extra output taps as fractions of each line's length.
constexpr std::array<float, Plate::kLines> kInnerL{0.21f, 0.63f, 0.37f, 0.79f, 0.29f, 0.55f, 0.43f, 0.71f};
constexpr std::array<float, Plate::kLines> kInnerR{0.57f, 0.27f, 0.73f, 0.33f, 0.67f, 0.23f, 0.81f, 0.47f};
// Diffuser delays in milliseconds at size 1, in signal order.
constexpr std::array<double, Plate::kDiffusers> kDiffuserMs{4.7, 3.6, 12.7, 9.3};

constexpr float kDiffusion = 0.6f;
constexpr float kHadamardScale = 0.35355338f; // 1/sqrt(8) keeps the mixing matrix orthogonal

int powerOfTwoAtLeast(int minimum)
{
    int length = 4;
    while (length < minimum)
        length *= 2;
    return length;
}
} // namespace

void Plate::Ring::allocate(int minimumLength)
{
    const int length = powerOfTwoAtLeast(minimumLength);
    buffer.assign(static_cast<std::size_t>(length), 0.0f);
    mask = length - 1;
    write = 0;
}

void Plate::Ring::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

void Plate::prepare(double sampleRate, float size, float predelayMs, float dampHz, float inner)
{
    rate = sampleRate;
    sizeScale = size;
    innerLevel = inner;

    int storage = 0;
    longestMask = 0;
    shortestMask = 0;
    shortestTap = 1 << 30;
    guard = inner > 0.0f ? kPassGuard : kNeighbourGuard;
    for (std::size_t i = 0; i < kLines; ++i)
    {
        const float length = static_cast<float>(sampleRate * (size * kPlateMs[i] * 0.001f));
        // Room for up to 9 ms of modulation beyond the nominal length.
        const int ring = powerOfTwoAtLeast(static_cast<int>(length + 0.009 * sampleRate) + 8);
        nominalLength[i] = length;
        lineMask[i] = ring - 1;
        lineOffset[i] = storage;
        storage += (ring + guard + 3) & ~3;
        lineMaxDelay[i] = static_cast<float>(ring - 4);
        tapLeft[i] = std::max(1, static_cast<int>(kInnerL[i] * length));
        tapRight[i] = std::max(1, static_cast<int>(kInnerR[i] * length));
        shortestTap = std::min({shortestTap, tapLeft[i], tapRight[i]});
        longestMask = std::max(longestMask, lineMask[i]);
        shortestMask = i == 0 ? lineMask[i] : std::min(shortestMask, lineMask[i]);
    }
    lineStorage.assign(static_cast<std::size_t>(storage), 0.0f);

    predelay.delay = static_cast<int>(predelayMs * 0.001 * sampleRate);
    // At least delay + 10 samples; longer rings wrap less often inside a pass and read the same.
    constexpr int kShortestRing = 8 * kPass;
    predelay.ring.allocate(std::max(predelay.delay + 10, kShortestRing));
    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        FixedDelay& stage = diffusers[k];
        stage.delay = static_cast<int>(size * kDiffuserMs[k] * 0.001 * sampleRate);
        stage.ring.allocate(std::max(stage.delay + 10, kShortestRing));
    }

    const double pi = 3.14159265358979323846;
    dampCoefficient = static_cast<float>(1.0 - std::exp(-2.0 * pi * std::min(0.45 * sampleRate, double(dampHz)) / sampleRate));

    reset();
}

void Plate::reset()
{
    std::fill(lineStorage.begin(), lineStorage.end(), 0.0f);
    lineWrite = 0;
    damp.fill(0.0f);
    predelay.ring.clear();
    for (FixedDelay& stage : diffusers)
        stage.ring.clear();
    modOld.fill(0.0f);
    modNew.fill(0.0f);
}

void Plate::process(float input, float t, float& left, float& right)
{
    process(&input, &t, &left, &right, 1);
}

} // namespace pln
#endif // PELLONAR_PLATE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Names this build's passes (Plate's *In member functions).
struct PlateBuild
{
};

namespace
{
// The eight lines go through one vector where a vector holds eight floats (AVX2, AVX-512), else
// through two vectors of four, the lines taken in two halves, or one after another in a build
// whose vectors hold one float; runs of samples go the same width. (Eight lanes emulated by two
// vectors of four ran at a quarter of the speed.)
using D = hn::CappedTag<float, 8>;
using V = hn::Vec<D>;
using DI = hn::RebindToSigned<D>;
using VI = hn::Vec<DI>;
constexpr int kN = static_cast<int>(hn::MaxLanes(D()));
constexpr int kGroups = Plate::kLines / kN;
static_assert(kN == 1 || kN == 4 || kN == 8, "the lines go in vectors of eight, four or one");

#if HWY_TARGET != HWY_SCALAR
// The signs of the Hadamard butterflies of spans 1 and 2 inside a block of four lanes, and of
// span 4 inside a vector of eight.
alignas(32) constexpr float kSpan1[8] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
alignas(32) constexpr float kSpan2[8] = {1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f};
alignas(32) constexpr float kSpan4[8] = {1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f};

// Four rows turned over inside each block of four lanes: lane j of row k of a block becomes lane
// k of output j.
HWY_INLINE void transposeBlocks(D d, V r0, V r1, V r2, V r3, V& c0, V& c1, V& c2, V& c3)
{
    const hn::Repartition<std::uint64_t, D> d64;
    const auto lower = [&](V x, V y) { return hn::BitCast(d, hn::InterleaveLower(d64, hn::BitCast(d64, x), hn::BitCast(d64, y))); };
    const auto upper = [&](V x, V y) { return hn::BitCast(d, hn::InterleaveUpper(d64, hn::BitCast(d64, x), hn::BitCast(d64, y))); };
    const V t0 = hn::InterleaveLower(d, r0, r1); // r0[0] r1[0] r0[1] r1[1]
    const V t1 = hn::InterleaveLower(d, r2, r3); // r2[0] r3[0] r2[1] r3[1]
    const V t2 = hn::InterleaveUpper(d, r0, r1); // r0[2] r1[2] r0[3] r1[3]
    const V t3 = hn::InterleaveUpper(d, r2, r3); // r2[2] r3[2] r2[3] r3[3]
    c0 = lower(t0, t1);
    c1 = upper(t0, t1);
    c2 = lower(t2, t3);
    c3 = upper(t2, t3);
}
#endif

// The four neighbours a, b, c, e of the reads of one group of lines, whose reads start at
// start[]: each line's four come in one load, and four such rows are turned over (in a vector of
// eight, line k and line k + 4 share a row).
HWY_INLINE void neighbours(D d, const float* lines, const int* start, V& a, V& b, V& c, V& e)
{
#if HWY_TARGET == HWY_SCALAR
    const float* const p = lines + start[0];
    a = hn::LoadU(d, p);
    b = hn::LoadU(d, p + 1);
    c = hn::LoadU(d, p + 2);
    e = hn::LoadU(d, p + 3);
#else
    const auto row = [&](int k) PLN_PLATE_INLINE_LAMBDA {
        if constexpr (kN == 8)
        {
            const hn::Half<D> dh;
            return hn::Combine(d, hn::LoadU(dh, lines + start[k + 4]), hn::LoadU(dh, lines + start[k]));
        }
        else
            return hn::LoadU(d, lines + start[k]);
    };
    transposeBlocks(d, row(0), row(1), row(2), row(3), a, b, c, e);
#endif
}

// The Catmull-Rom formula of CatmullRom.h, term for term.
HWY_INLINE V catmullRom(D d, V a, V b, V c, V e, V f)
{
    const V half = hn::Set(d, 0.5f), two = hn::Set(d, 2.0f), oneHalf = hn::Set(d, 1.5f), twoHalf = hn::Set(d, 2.5f);
    return b + f * (half * (c - a) + f * (a - twoHalf * b + two * c - half * e + f * (half * (e - a) + oneHalf * (b - c))));
}

// The butterflies of the 8-point Walsh-Hadamard transform across the lines, spans 1, 2 and 4 in
// that order, a - b computed as a + (-1)·b, which is the same number: a span inside a vector
// with a shuffle, a wider one between the vectors.
HWY_INLINE void hadamard(D d, V (&v)[kGroups])
{
#if HWY_TARGET != HWY_SCALAR
    for (int g = 0; g < kGroups; ++g)
    {
        v[g] = hn::Shuffle2301(v[g]) + v[g] * hn::Load(d, kSpan1);
        v[g] = hn::Shuffle1032(v[g]) + v[g] * hn::Load(d, kSpan2);
    }
    if constexpr (kN == 8)
        v[0] = hn::ConcatLowerUpper(d, v[0], v[0]) + v[0] * hn::Load(d, kSpan4);
#else
    (void)d;
#endif
    for (int span = kN; span < Plate::kLines; span *= 2)
        for (int g = 0; g < kGroups; ++g)
            if ((g & (span / kN)) == 0)
            {
                const V low = v[g];
                const V high = v[g + span / kN];
                v[g] = low + high;
                v[g + span / kN] = low - high;
            }
}

// The two sides of one sample: left = o0 + o2 + o4 + o6, right = o1 + o3 + o5 + o7, added in
// that order. (A template, so that only the form for this build's width is compiled.)
template <class DD>
HWY_INLINE void sides(DD d, const hn::Vec<DD> (&out)[kGroups], float& left, float& right)
{
#if HWY_TARGET == HWY_SCALAR
    (void)d;
    const auto o = [&](int i) { return hn::GetLane(out[i]); };
    left = ((o(0) + o(2)) + o(4)) + o(6);
    right = ((o(1) + o(3)) + o(5)) + o(7);
#else
    // Lines 0..3 and 4..7 as two blocks of four: lane 0 adds up the left side, lane 1 the right.
    const auto add = [](auto low, auto high) PLN_PLATE_INLINE_LAMBDA {
        return ((low + hn::Shuffle1032(low)) + high) + hn::Shuffle1032(high);
    };
    if constexpr (kN == 8)
    {
        const hn::Half<DD> dh;
        const auto sum = add(hn::LowerHalf(dh, out[0]), hn::UpperHalf(dh, out[0]));
        left = hn::GetLane(sum);
        right = hn::ExtractLane(sum, 1);
    }
    else
    {
        (void)d;
        const auto sum = add(out[0], out[kGroups - 1]);
        left = hn::GetLane(sum);
        right = hn::ExtractLane(sum, 1);
    }
#endif
}

// kN samples in a row, each a row of the eight lines (rows[s][line]), turned into one vector per
// line holding its kN samples.
HWY_INLINE void samplesOfLines(D d, const float (*rows)[Plate::kLines], V (&line)[Plate::kLines])
{
#if HWY_TARGET == HWY_SCALAR
    for (int i = 0; i < Plate::kLines; ++i)
        line[i] = hn::Load(d, rows[0] + i);
#else
    if constexpr (kN == 8)
    {
        // Lines j and j + 4 of samples 0..3, then of samples 4..7, joined half by half.
        V u[4], w[4];
        transposeBlocks(d, hn::Load(d, rows[0]), hn::Load(d, rows[1]), hn::Load(d, rows[2]), hn::Load(d, rows[3]), u[0],
                        u[1], u[2], u[3]);
        transposeBlocks(d, hn::Load(d, rows[4]), hn::Load(d, rows[5]), hn::Load(d, rows[6]), hn::Load(d, rows[7]), w[0],
                        w[1], w[2], w[3]);
        for (int j = 0; j < 4; ++j)
        {
            line[j] = hn::ConcatLowerLower(d, w[j], u[j]);
            line[j + 4] = hn::ConcatUpperUpper(d, w[j], u[j]);
        }
    }
    else
        for (int g = 0; g < Plate::kLines; g += 4)
            transposeBlocks(d, hn::Load(d, rows[0] + g), hn::Load(d, rows[1] + g), hn::Load(d, rows[2] + g),
                            hn::Load(d, rows[3] + g), line[g], line[g + 1], line[g + 2], line[g + 3]);
#endif
}
} // namespace
} // namespace pln::HWY_NAMESPACE

namespace pln
{
// Predelay and the four all-pass diffusers, each stage over the whole pass before the next.
// Within a stretch where neither the stage's read nor its write index wraps, a vector of samples
// goes at once when none of them reads what they write.
template <>
void Plate::diffuseIn<HWY_NAMESPACE::PlateBuild>(const float* input, float* diffused, int count)
{
    using namespace HWY_NAMESPACE;
    const D d;
    {
        // Predelay: the value written `delay` samples ago (the input itself for a delay of 0).
        float* const buffer = predelay.ring.buffer.data();
        const int mask = predelay.ring.mask;
        const int delay = predelay.delay;
        int write = predelay.ring.write;
        for (int n = 0; n < count;)
        {
            const int read = (write - delay) & mask;
            const int run = std::min({count - n, mask + 1 - write, mask + 1 - read});
            int k = 0;
            if (delay >= kN)
                for (; k + kN <= run; k += kN)
                {
                    hn::StoreU(hn::LoadU(d, input + n + k), d, buffer + write + k);
                    hn::StoreU(hn::LoadU(d, buffer + read + k), d, diffused + n + k);
                }
            for (; k < run; ++k)
            {
                buffer[write + k] = input[n + k];
                diffused[n + k] = buffer[read + k];
            }
            write = (write + run) & mask;
            n += run;
        }
        predelay.ring.write = write;
    }

    // Each diffuser: z = the value written delay + 1 samples ago, v = x + 0.6 z is written, and
    // z - 0.6 v goes on.
    const V diffusion = hn::Set(d, kDiffusion);
    for (FixedDelay& stage : diffusers)
    {
        float* const buffer = stage.ring.buffer.data();
        const int mask = stage.ring.mask;
        const int delay = stage.delay;
        int write = stage.ring.write;
        for (int n = 0; n < count;)
        {
            const int read = (write - delay - 1) & mask;
            const int run = std::min({count - n, mask + 1 - write, mask + 1 - read});
            int k = 0;
            if (delay + 1 >= kN)
                for (; k + kN <= run; k += kN)
                {
                    const V z = hn::LoadU(d, buffer + read + k);
                    const V v = hn::LoadU(d, diffused + n + k) + diffusion * z;
                    hn::StoreU(v, d, buffer + write + k);
                    hn::StoreU(z - diffusion * v, d, diffused + n + k);
                }
            for (; k < run; ++k)
            {
                const float z = buffer[read + k];
                const float v = diffused[n + k] + kDiffusion * z;
                buffer[write + k] = v;
                diffused[n + k] = z - kDiffusion * v;
            }
            write = (write + run) & mask;
            n += run;
        }
        stage.ring.write = write;
    }
}

// The signed sums of the extra taps for the samples of a pass, a vector of samples at a time (the
// pass-long guard behind each ring keeps every tap's run of samples unbroken):
// left L0 - L1 + L2 - L3 - L4 + L5 - L6 + L7, right -R0 + R1 + R2 - R3 + R4 - R5 - R6 + R7.
template <>
void Plate::innerTapsIn<HWY_NAMESPACE::PlateBuild>(float* left, float* right, int count) const
{
    using namespace HWY_NAMESPACE;
    const D d;
    std::array<const float*, kLines> l{}, r{};
    for (std::size_t i = 0; i < kLines; ++i)
    {
        const float* ring = lineStorage.data() + lineOffset[i];
        l[i] = ring + ((lineWrite - tapLeft[i]) & lineMask[i]);
        r[i] = ring + ((lineWrite - tapRight[i]) & lineMask[i]);
    }
    int n = 0;
    for (; n + kN <= count; n += kN)
    {
        const auto L = [&](std::size_t i) PLN_PLATE_INLINE_LAMBDA { return hn::LoadU(d, l[i] + n); };
        const auto R = [&](std::size_t i) PLN_PLATE_INLINE_LAMBDA { return hn::LoadU(d, r[i] + n); };
        hn::StoreU(L(0) - L(1) + L(2) - L(3) - L(4) + L(5) - L(6) + L(7), d, left + n);
        hn::StoreU(hn::Neg(R(0)) + R(1) + R(2) - R(3) + R(4) - R(5) - R(6) + R(7), d, right + n);
    }
    for (; n < count; ++n)
    {
        const auto L = [&](std::size_t i) { return l[i][n]; };
        const auto R = [&](std::size_t i) { return r[i][n]; };
        left[n] = L(0) - L(1) + L(2) - L(3) - L(4) + L(5) - L(6) + L(7);
        right[n] = -R(0) + R(1) + R(2) - R(3) + R(4) - R(5) - R(6) + R(7);
    }
}

// The feedback network: for every sample of the pass and every line, where it is read (the four
// neighbours' start in lineStorage and the Catmull-Rom fraction), worked out before the input is
// diffused since none of it depends on the signal; then the lines of each sample across the lanes.
//
// Usually no read of a pass reaches a sample the pass itself writes (the lines are far longer
// than a pass unless a deep modulation pulls a short line's reads in close). Then the pass runs in
// three loops instead of one: all the interpolated reads (independent of each other), the
// damping and the Hadamard feedback (the damping state is the only chain from sample to sample),
// and last the outputs and the writes into the lines, a vector of samples of a line at a time.
// The operations on each value are the ones of the sample-by-sample loop, so are the samples.
template <>
void Plate::runLinesIn<HWY_NAMESPACE::PlateBuild>(const float* input, const float* t, const float* tapLeftSum,
                                                  const float* tapRightSum, float* left, float* right, int count)
{
    using namespace HWY_NAMESPACE;
    const D d;
    const DI di;
    HWY_ALIGN int from[kPass][kLines];
    HWY_ALIGN float fraction[kPass][kLines];
    // Where each sample's four neighbours start, before wrapping: the write index less one and
    // less the delay rounded up. The latest start of the pass says whether all its reads precede
    // the pass: the last neighbour of a start s is s + 3, and the pass's first write goes to
    // lineWrite. A NaN delay reads as the most negative delay, with no fraction, in every build,
    // and sends the pass sample by sample.
    HWY_ALIGN int latest[kLines];
    HWY_ALIGN int shortest[kLines];
    {
        const V four = hn::Set(d, 4.0f);
        // Added to a whole number below 2^23 it leaves the number in the low bits of the float.
        const V wholeBits = hn::Set(d, 8388608.0f);
        const VI wholeBitsInt = hn::BitCast(di, wholeBits);
        const VI notADelay = hn::Set(di, std::numeric_limits<int>::min());
        for (int first = 0; first < kLines; first += kN)
        {
            const V oldMod = hn::LoadU(d, modOld.data() + first);
            const V modStep = hn::LoadU(d, modNew.data() + first) - oldMod;
            const V length = hn::LoadU(d, nominalLength.data() + first);
            const V maxDelay = hn::LoadU(d, lineMaxDelay.data() + first);
            const VI mask = hn::LoadU(di, lineMask.data() + first);
            const VI offset = hn::LoadU(di, lineOffset.data() + first);
            // All masks divide the longest ring, so wrapping the write index by the longest mask
            // first changes nothing once each line's mask is applied.
            VI writeLess1 = hn::Set(di, lineWrite - 1);
            VI latestStart = hn::Set(di, -(1 << 30));
            VI shortestDelay = hn::Set(di, 1 << 30);
            for (int n = 0; n < count; ++n)
            {
                // The modulated delay, clamped so that a modulation deeper than a short line
                // cannot read ahead of the write index into stale samples, split for the
                // Catmull-Rom read into the delay rounded up and what rounding added (the
                // fraction, exact since the delay is at least 4).
                // (Highway's Min and Max are safe here: a NaN lane is replaced below, and two
                // numbers the same size are the same bits, none of them zero.)
                const V wanted = length + (oldMod + modStep * hn::Set(d, t[n]));
                const auto broken = hn::IsNaN(wanted);
                const V delay = hn::Min(hn::Max(wanted, four), maxDelay);
                const V up = hn::Ceil(delay);
                hn::StoreU(hn::IfThenZeroElse(broken, up - delay), d, fraction[n] + first);
                const VI whole = hn::IfThenElse(hn::RebindMask(di, broken), notADelay,
                                                hn::BitCast(di, up + wholeBits) - wholeBitsInt);
                const VI start = writeLess1 - whole;
                latestStart = hn::Max(latestStart, start);
                shortestDelay = hn::Min(shortestDelay, whole);
                hn::StoreU(hn::And(start, mask) + offset, di, from[n] + first);
                writeLess1 = writeLess1 + hn::Set(di, 1);
            }
            hn::Store(latestStart, di, latest + first);
            hn::Store(shortestDelay, di, shortest + first);
        }
    }

    HWY_ALIGN float diffused[kPass];
    diffuseIn<HWY_NAMESPACE::PlateBuild>(input, diffused, count);

    float* const lines = lineStorage.data();
    const V coefficient = hn::Set(d, dampCoefficient);
    const V keep = hn::Set(d, 1.0f - dampMix);
    const V scale = hn::Set(d, kHadamardScale);
    const float inner = innerLevel;
    V gains[kGroups], state[kGroups];
    for (int g = 0; g < kGroups; ++g)
    {
        gains[g] = hn::LoadU(d, gain.data() + g * kN);
        state[g] = hn::LoadU(d, damp.data() + g * kN);
    }

    // The interpolated read of one sample's group of lines.
    const auto readLines = [&](int n, int g) PLN_PLATE_INLINE_LAMBDA {
        V a, b, c, e;
        neighbours(d, lines, from[n] + g * kN, a, b, c, e);
        return catmullRom(d, a, b, c, e, hn::LoadU(d, fraction[n] + g * kN));
    };
    // Damping: the state moves toward the read, and the line's output mixes the two.
    const auto dampLines = [&](V y, int g) PLN_PLATE_INLINE_LAMBDA {
        state[g] = state[g] + coefficient * (y - state[g]);
        return state[g] + (y - state[g]) * keep;
    };
    // Feedback: the gains, the Hadamard transform, and the diffused input on top.
    const auto feedback = [&](V (&v)[kGroups], float x) PLN_PLATE_INLINE_LAMBDA {
        for (int g = 0; g < kGroups; ++g)
            v[g] = v[g] * gains[g];
        hadamard(d, v);
        for (int g = 0; g < kGroups; ++g)
            v[g] = scale * v[g] + hn::Set(d, x);
    };

    // Compared as latest < lineWrite - 3: a NaN lane at write index 0 starts at the largest int,
    // which would overflow with 3 added.
    bool ahead = true;
    for (std::size_t i = 0; i < kLines; ++i)
        ahead = ahead && latest[i] < lineWrite - 3 && shortest[i] >= 4;

    if (ahead)
    {
        // The reads, kept in place of the fractions.
        for (int n = 0; n < count; ++n)
            for (int g = 0; g < kGroups; ++g)
                hn::StoreU(readLines(n, g), d, fraction[n] + g * kN);
        HWY_ALIGN float outs[kPass][kLines];
        HWY_ALIGN float values[kPass][kLines];

        // left = o0 + o2 + o4 + o6, right = o1 + o3 + o5 + o7, added in that order; then each
        // line's values go in at its write index, the first samples of a ring into its guard too:
        // a vector of samples from `n` on.
        const auto emitSamples = [&](int n) PLN_PLATE_INLINE_LAMBDA {
            V o[kLines];
            samplesOfLines(d, outs + n, o);
            V sideLeft = ((o[0] + o[2]) + o[4]) + o[6];
            V sideRight = ((o[1] + o[3]) + o[5]) + o[7];
            if (tapLeftSum != nullptr)
            {
                sideLeft = sideLeft + hn::Set(d, inner) * hn::LoadU(d, tapLeftSum + n);
                sideRight = sideRight + hn::Set(d, inner) * hn::LoadU(d, tapRightSum + n);
            }
            hn::StoreU(sideLeft, d, left + n);
            hn::StoreU(sideRight, d, right + n);

            V v[kLines];
            samplesOfLines(d, values + n, v);
            for (std::size_t i = 0; i < kLines; ++i)
            {
                float* const ring = lines + lineOffset[i];
                const int lineMaskOf = lineMask[i];
                const int at = (lineWrite + n) & lineMaskOf;
                if (at >= guard && at + kN <= lineMaskOf + 1)
                    hn::StoreU(v[i], d, ring + at);
                else
                {
                    HWY_ALIGN float lane[kN];
                    hn::Store(v[i], d, lane);
                    for (int j = 0; j < kN; ++j)
                    {
                        const int into = (lineWrite + n + j) & lineMaskOf;
                        ring[into] = lane[j];
                        if (into < guard)
                            ring[into + lineMaskOf + 1] = lane[j];
                    }
                }
            }
        };

        // The damping's chain from sample to sample leaves time free, which the outputs and
        // writes of the samples a vector before take (all reads of the pass are done).
        int n = 0;
        for (int m = 0; m < count; ++m)
        {
            V v[kGroups];
            for (int g = 0; g < kGroups; ++g)
            {
                v[g] = dampLines(hn::LoadU(d, fraction[m] + g * kN), g);
                hn::Store(v[g], d, outs[m] + g * kN);
            }
            feedback(v, diffused[m]);
            for (int g = 0; g < kGroups; ++g)
                hn::Store(v[g], d, values[m] + g * kN);
            if (n + 2 * kN <= m + 1)
            {
                emitSamples(n);
                n += kN;
            }
        }
        for (; n + kN <= count; n += kN)
            emitSamples(n);
        for (; n < count; ++n)
        {
            const float* const o = outs[n];
            const float sideLeft = ((o[0] + o[2]) + o[4]) + o[6];
            const float sideRight = ((o[1] + o[3]) + o[5]) + o[7];
            left[n] = tapLeftSum != nullptr ? sideLeft + inner * tapLeftSum[n] : sideLeft;
            right[n] = tapRightSum != nullptr ? sideRight + inner * tapRightSum[n] : sideRight;
            for (std::size_t i = 0; i < kLines; ++i)
            {
                const int into = (lineWrite + n) & lineMask[i];
                lines[lineOffset[i] + into] = values[n][i];
                if (into < guard)
                    lines[lineOffset[i] + into + lineMask[i] + 1] = values[n][i];
            }
        }
    }
    else
    {
        // Sample by sample, each sample's writes before the next one's reads.
        int write = lineWrite;
        for (int n = 0; n < count; ++n)
        {
            V v[kGroups];
            for (int g = 0; g < kGroups; ++g)
                v[g] = dampLines(readLines(n, g), g);
            float sideLeft = 0.0f, sideRight = 0.0f;
            sides(d, v, sideLeft, sideRight);
            left[n] = tapLeftSum != nullptr ? sideLeft + inner * tapLeftSum[n] : sideLeft;
            right[n] = tapRightSum != nullptr ? sideRight + inner * tapRightSum[n] : sideRight;

            feedback(v, diffused[n]);
            HWY_ALIGN float value[kLines];
            for (int g = 0; g < kGroups; ++g)
                hn::Store(v[g], d, value + g * kN);
            for (std::size_t i = 0; i < kLines; ++i)
                lines[lineOffset[i] + (write & lineMask[i])] = value[i];
            // The first samples of a ring are copied into its guard as well.
            if ((write & shortestMask) < guard)
                for (std::size_t i = 0; i < kLines; ++i)
                    if ((write & lineMask[i]) < guard)
                        lines[lineOffset[i] + (write & lineMask[i]) + lineMask[i] + 1] = value[i];
            write = (write + 1) & longestMask;
        }
    }

    for (int g = 0; g < kGroups; ++g)
        hn::StoreU(state[g], d, damp.data() + g * kN);
    lineWrite = (lineWrite + count) & longestMask;
}

template <>
void Plate::runPassesIn<HWY_NAMESPACE::PlateBuild>(const float* input, const float* t, float* left, float* right, int count)
{
    HWY_ALIGN float tapLeftSum[kPass];
    HWY_ALIGN float tapRightSum[kPass];
    // The extra taps of a pass are read before its lines run, so a pass must not reach the
    // samples it writes itself.
    const int pass = innerLevel > 0.0f ? std::min(kPass, shortestTap) : kPass;
    for (int start = 0; start < count; start += pass)
    {
        const int length = std::min(pass, count - start);
        const float* tapsLeft = nullptr;
        const float* tapsRight = nullptr;
        if (innerLevel > 0.0f)
        {
            innerTapsIn<HWY_NAMESPACE::PlateBuild>(tapLeftSum, tapRightSum, length);
            tapsLeft = tapLeftSum;
            tapsRight = tapRightSum;
        }
        runLinesIn<HWY_NAMESPACE::PlateBuild>(input + start, t + start, tapsLeft, tapsRight, left + start, right + start, length);
    }
}
} // namespace pln

namespace pln::HWY_NAMESPACE
{
void platePasses(Plate& plate, const float* input, const float* t, float* left, float* right, int count)
{
    plate.runPassesIn<PlateBuild>(input, t, left, right, count);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(platePasses);

void Plate::process(const float* input, const float* t, float* left, float* right, int count)
{
    HWY_DYNAMIC_DISPATCH(platePasses)(*this, input, t, left, right, count);
}
} // namespace pln
#endif // HWY_ONCE
