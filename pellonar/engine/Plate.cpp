// The plate's passes are built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts under the guards only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/Plate.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Plate.h"

#include "lanes/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The eight-float vectors only travel between always-inlined helpers, so the warning that 32-byte
// vectors are passed differently with AVX is only noise here.
#pragma GCC diagnostic ignored "-Wpsabi"

#ifndef PELLONAR_PLATE_ONCE
#define PELLONAR_PLATE_ONCE

#define PLN_PLATE_INLINE inline __attribute__((always_inline))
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

// The feedback network works on eight lines at once where eight floats are one vector (AVX2 and
// AVX-512 builds), else on two groups of four.
#undef PLN_PLATE_EIGHT_IN_ONE
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
#define PLN_PLATE_EIGHT_IN_ONE 1
#else
#define PLN_PLATE_EIGHT_IN_ONE 0
#endif

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
// Names this build's passes (Plate's *In member functions).
struct PlateBuild
{
};

namespace
{
using lanes::IntLanes;
using lanes::Lanes;
using lanes::splat;
using lanes::splatInt;

PLN_PLATE_INLINE Lanes lanesOf(const float* p)
{
    return lanes::loadLanes(p);
}

PLN_PLATE_INLINE IntLanes intLanesOf(const int* p)
{
    IntLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four rows of four neighbours (a, b, c, e of one line each) turned into four lanes of a, of b,
// of c and of e.
PLN_PLATE_INLINE void transpose(Lanes r0, Lanes r1, Lanes r2, Lanes r3, Lanes& a, Lanes& b, Lanes& c, Lanes& e)
{
    const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5); // a0 a1 b0 b1
    const Lanes t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5); // a2 a3 b2 b3
    const Lanes t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7); // c0 c1 e0 e1
    const Lanes t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7); // c2 c3 e2 e3
    a = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    c = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    e = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// The Catmull-Rom formula of CatmullRom.h, term for term, on four lanes.
PLN_PLATE_INLINE Lanes catmullRomLanes(Lanes a, Lanes b, Lanes c, Lanes e, Lanes f)
{
    return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
}

// The butterflies of spans 1 and 2 of the 8-point Walsh-Hadamard transform inside one group of
// four lines (a - b computed as a + (-1)·b, which is the same number).
PLN_PLATE_INLINE Lanes hadamard4(Lanes v)
{
    const Lanes ones1{1.0f, -1.0f, 1.0f, -1.0f};
    const Lanes ones2{1.0f, 1.0f, -1.0f, -1.0f};
    v = __builtin_shufflevector(v, v, 0, 0, 2, 2) + __builtin_shufflevector(v, v, 1, 1, 3, 3) * ones1;
    return __builtin_shufflevector(v, v, 0, 1, 0, 1) + __builtin_shufflevector(v, v, 2, 3, 2, 3) * ones2;
}

// Eight samples in a row (two groups of four lanes in the baseline build, one vector with AVX).
using Wide = float __attribute__((vector_size(32)));
constexpr int kWide = 8;

PLN_PLATE_INLINE Wide wideOf(const float* p)
{
    Wide v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_PLATE_INLINE void storeWide(float* p, Wide v)
{
    std::memcpy(p, &v, sizeof v);
}

using Eight = float __attribute__((vector_size(32)));
using EightInt = int __attribute__((vector_size(32)));


PLN_PLATE_INLINE Eight eightOf(const float* p)
{
    Eight v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_PLATE_INLINE EightInt eightIntOf(const int* p)
{
    EightInt v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_PLATE_INLINE Eight eightSplat(float x)
{
    return Eight{x, x, x, x, x, x, x, x};
}

// Four neighbours of one line of the first group and four of its partner in the second.
PLN_PLATE_INLINE Eight pairOf(const float* low, const float* high)
{
    return __builtin_shufflevector(lanesOf(low), lanesOf(high), 0, 1, 2, 3, 4, 5, 6, 7);
}

// Four vectors of two halves of four, r_i = (A_i0..A_i3 | B_i0..B_i3), transposed half by half:
// u_j = (A_0j..A_3j | B_0j..B_3j).
PLN_PLATE_INLINE void transposeFour(Eight r0, Eight r1, Eight r2, Eight r3, Eight& u0, Eight& u1, Eight& u2, Eight& u3)
{
    const Eight t0 = __builtin_shufflevector(r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const Eight t1 = __builtin_shufflevector(r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const Eight t2 = __builtin_shufflevector(r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const Eight t3 = __builtin_shufflevector(r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
    u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// The eight lanes of sample n's row of `rows` for eight samples in a row, turned into one vector
// per line holding its eight samples.
PLN_PLATE_INLINE void transposeEight(const float (*rows)[Plate::kLines], Eight (&line)[Plate::kLines])
{
    Eight u0, u1, u2, u3, u4, u5, u6, u7;
    // Lines 0 and 4, 1 and 5, 2 and 6, 3 and 7 of rows 0..3, then the same of rows 4..7.
    transposeFour(eightOf(rows[0]), eightOf(rows[1]), eightOf(rows[2]), eightOf(rows[3]), u0, u1, u2, u3);
    transposeFour(eightOf(rows[4]), eightOf(rows[5]), eightOf(rows[6]), eightOf(rows[7]), u4, u5, u6, u7);
    line[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    line[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    line[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    line[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    line[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    line[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    line[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    line[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}
} // namespace
} // namespace pln::HWY_NAMESPACE

namespace pln
{
// Predelay and the four all-pass diffusers, each stage over the whole pass before the next.
// Within a stretch where neither the stage's read nor its write index wraps, eight (then four)
// samples go at once when none of them reads what they write.
template <>
void Plate::diffuseIn<HWY_NAMESPACE::PlateBuild>(const float* input, float* diffused, int count)
{
    using namespace HWY_NAMESPACE;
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
            if (delay >= kWide)
                for (; k + kWide <= run; k += kWide)
                {
                    storeWide(buffer + write + k, wideOf(input + n + k));
                    storeWide(diffused + n + k, wideOf(buffer + read + k));
                }
            if (delay >= lanes::kLanes)
                for (; k + lanes::kLanes <= run; k += lanes::kLanes)
                {
                    lanes::storeLanes(buffer + write + k, lanesOf(input + n + k));
                    lanes::storeLanes(diffused + n + k, lanesOf(buffer + read + k));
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
            if (delay + 1 >= kWide)
                for (; k + kWide <= run; k += kWide)
                {
                    const Wide z = wideOf(buffer + read + k);
                    const Wide v = wideOf(diffused + n + k) + kDiffusion * z;
                    storeWide(buffer + write + k, v);
                    storeWide(diffused + n + k, z - kDiffusion * v);
                }
            if (delay + 1 >= lanes::kLanes)
                for (; k + lanes::kLanes <= run; k += lanes::kLanes)
                {
                    const Lanes z = lanesOf(buffer + read + k);
                    const Lanes v = lanesOf(diffused + n + k) + kDiffusion * z;
                    lanes::storeLanes(buffer + write + k, v);
                    lanes::storeLanes(diffused + n + k, z - kDiffusion * v);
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

// The signed sums of the extra taps for the samples of a pass, eight (then four) at a time (the
// pass-long guard behind each ring keeps every tap's run of samples unbroken):
// left L0 - L1 + L2 - L3 - L4 + L5 - L6 + L7, right -R0 + R1 + R2 - R3 + R4 - R5 - R6 + R7.
template <>
void Plate::innerTapsIn<HWY_NAMESPACE::PlateBuild>(float* left, float* right, int count) const
{
    using namespace HWY_NAMESPACE;
    std::array<const float*, kLines> l{}, r{};
    for (std::size_t i = 0; i < kLines; ++i)
    {
        const float* ring = lineStorage.data() + lineOffset[i];
        l[i] = ring + ((lineWrite - tapLeft[i]) & lineMask[i]);
        r[i] = ring + ((lineWrite - tapRight[i]) & lineMask[i]);
    }
    int n = 0;
    for (; n + kWide <= count; n += kWide)
    {
        const auto L = [&](std::size_t i) PLN_PLATE_INLINE_LAMBDA { return wideOf(l[i] + n); };
        const auto R = [&](std::size_t i) PLN_PLATE_INLINE_LAMBDA { return wideOf(r[i] + n); };
        storeWide(left + n, L(0) - L(1) + L(2) - L(3) - L(4) + L(5) - L(6) + L(7));
        storeWide(right + n, -R(0) + R(1) + R(2) - R(3) + R(4) - R(5) - R(6) + R(7));
    }
    for (; n + lanes::kLanes <= count; n += lanes::kLanes)
    {
        const auto L = [&](std::size_t i) { return lanesOf(l[i] + n); };
        const auto R = [&](std::size_t i) { return lanesOf(r[i] + n); };
        lanes::storeLanes(left + n, L(0) - L(1) + L(2) - L(3) - L(4) + L(5) - L(6) + L(7));
        lanes::storeLanes(right + n, -R(0) + R(1) + R(2) - R(3) + R(4) - R(5) - R(6) + R(7));
    }
    for (; n < count; ++n)
    {
        const auto L = [&](std::size_t i) { return l[i][n]; };
        const auto R = [&](std::size_t i) { return r[i][n]; };
        left[n] = L(0) - L(1) + L(2) - L(3) - L(4) + L(5) - L(6) + L(7);
        right[n] = -R(0) + R(1) + R(2) - R(3) + R(4) - R(5) - R(6) + R(7);
    }
}

#if PLN_PLATE_EIGHT_IN_ONE
// The feedback network: for every sample of the pass and every line, where it is read (the four
// neighbours' start in lineStorage and the Catmull-Rom fraction), worked out before the input is
// diffused since none of it depends on the signal; then the eight lines in one vector of eight.
//
// Usually no read of a pass reaches a sample the pass itself writes (the lines are far longer
// than a pass unless a deep modulation pulls a short line's reads in close). Then the pass runs in
// three loops instead of one: all the interpolated reads (independent of each other), the
// damping and the Hadamard feedback (the damping state is the only chain from sample to sample),
// and last the outputs and the writes into the lines, eight samples of a line at a time. The
// operations on each value are the ones of the sample-by-sample loop, so are the samples.
template <>
void Plate::runLinesIn<HWY_NAMESPACE::PlateBuild>(const float* input, const float* t, const float* tapLeftSum,
                                          const float* tapRightSum, float* left, float* right, int count)
{
    using namespace HWY_NAMESPACE;
    alignas(32) int from[kPass][kLines];
    alignas(32) float fraction[kPass][kLines];
    // Where each sample's four neighbours start, before wrapping: the write index less one and
    // less the delay rounded up (its whole part, plus one where the read falls between samples).
    // The latest start of the pass says whether all its reads precede the pass: the last
    // neighbour of a start s is s + 3, and the pass's first write goes to lineWrite. (A NaN delay,
    // whose whole part comes out negative, sends the pass sample by sample as well.)
    EightInt latest{-(1 << 30), -(1 << 30), -(1 << 30), -(1 << 30), -(1 << 30), -(1 << 30), -(1 << 30), -(1 << 30)};
    EightInt shortest{1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30};
    const EightInt mask = eightIntOf(lineMask.data());
    const EightInt offset = eightIntOf(lineOffset.data());
    {
        const Eight oldMod = eightOf(modOld.data());
        const Eight modStep = eightOf(modNew.data()) - oldMod;
        const Eight length = eightOf(nominalLength.data());
        const Eight maxDelay = eightOf(lineMaxDelay.data());
        const Eight four = eightSplat(4.0f);
        const Eight zero = eightSplat(0.0f);
        const Eight one = eightSplat(1.0f);
        // All masks divide the longest ring, so wrapping the write index by the longest mask first
        // changes nothing once each line's mask is applied.
        const int w = lineWrite - 1;
        EightInt writeLess1{w, w, w, w, w, w, w, w};
        for (int n = 0; n < count; ++n)
        {
            const Eight place = eightSplat(t[n]);
            const Eight mod = oldMod + modStep * place;
            const Eight wanted = length + mod;
            // std::clamp(wanted, 4, maxDelay): maxDelay is at least 4, and a NaN stays NaN either way.
            const Eight capped = maxDelay < wanted ? maxDelay : wanted;
            const Eight delay = capped < four ? four : capped;
            const EightInt whole = __builtin_convertvector(delay, EightInt);
            const Eight rest = delay - __builtin_convertvector(whole, Eight);
            const EightInt past = rest > zero;
            const Eight f = past ? one - rest : zero;
            const EightInt first = writeLess1 - (whole - past);
            latest = latest < first ? first : latest;
            shortest = whole < shortest ? whole : shortest;
            const EightInt start = (first & mask) + offset;
            writeLess1 += 1;
            std::memcpy(fraction[n], &f, sizeof f);
            std::memcpy(from[n], &start, sizeof start);
        }
    }

    alignas(32) float diffused[kPass];
    diffuseIn<HWY_NAMESPACE::PlateBuild>(input, diffused, count);

    float* const lines = lineStorage.data();
    const Eight gains = eightOf(gain.data());
    const Eight coefficient = eightSplat(dampCoefficient);
    const Eight keep = eightSplat(1.0f - dampMix);
    const Eight span1{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    const Eight span2{1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f};
    const Eight span4{1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    const float inner = innerLevel;
    Eight state = eightOf(damp.data());

    // The interpolated read of one sample's eight lines.
    const auto readLines = [&](int n) PLN_PLATE_INLINE_LAMBDA {
        const int* const at = from[n];
        const Eight r0 = pairOf(lines + at[0], lines + at[4]);
        const Eight r1 = pairOf(lines + at[1], lines + at[5]);
        const Eight r2 = pairOf(lines + at[2], lines + at[6]);
        const Eight r3 = pairOf(lines + at[3], lines + at[7]);
        Eight a, b, c, e;
        transposeFour(r0, r1, r2, r3, a, b, c, e);
        const Eight f = eightOf(fraction[n]);
        return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
    };
    // Damping: the state moves toward the read, and the line's output mixes the two.
    const auto dampLines = [&](Eight y) PLN_PLATE_INLINE_LAMBDA {
        state += coefficient * (y - state);
        return state + (y - state) * keep;
    };
    // Feedback: the gains, the Hadamard butterflies of spans 1, 2 and 4 (a - b computed as
    // a + (-1)·b), and the diffused input on top.
    const auto feedback = [&](Eight out, float d) PLN_PLATE_INLINE_LAMBDA {
        Eight v = out * gains;
        v = __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6) + __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7) * span1;
        v = __builtin_shufflevector(v, v, 0, 1, 0, 1, 4, 5, 4, 5) + __builtin_shufflevector(v, v, 2, 3, 2, 3, 6, 7, 6, 7) * span2;
        v = __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3) + __builtin_shufflevector(v, v, 4, 5, 6, 7, 4, 5, 6, 7) * span4;
        return kHadamardScale * v + eightSplat(d);
    };

    alignas(32) int latestOf[kLines];
    alignas(32) int shortestOf[kLines];
    std::memcpy(latestOf, &latest, sizeof latest);
    std::memcpy(shortestOf, &shortest, sizeof shortest);
    bool ahead = true;
    for (std::size_t i = 0; i < kLines; ++i)
        ahead = ahead && latestOf[i] + 3 < lineWrite && shortestOf[i] >= 4;

    if (ahead)
    {
        // The reads, kept in place of the fractions.
        for (int n = 0; n < count; ++n)
        {
            const Eight y = readLines(n);
            std::memcpy(fraction[n], &y, sizeof y);
        }
        alignas(32) float outs[kPass][kLines];
        alignas(32) float values[kPass][kLines];
        for (int n = 0; n < count; ++n)
        {
            const Eight out = dampLines(eightOf(fraction[n]));
            const Eight value = feedback(out, diffused[n]);
            std::memcpy(outs[n], &out, sizeof out);
            std::memcpy(values[n], &value, sizeof value);
        }

        // left = o0 + o2 + o4 + o6, right = o1 + o3 + o5 + o7, added in that order; then each
        // line's values go in at its write index, the first samples of a ring into its guard too.
        int n = 0;
        for (; n + 8 <= count; n += 8)
        {
            Eight o[kLines];
            transposeEight(outs + n, o);
            Eight sideLeft = ((o[0] + o[2]) + o[4]) + o[6];
            Eight sideRight = ((o[1] + o[3]) + o[5]) + o[7];
            if (tapLeftSum != nullptr)
            {
                sideLeft = sideLeft + inner * eightOf(tapLeftSum + n);
                sideRight = sideRight + inner * eightOf(tapRightSum + n);
            }
            std::memcpy(left + n, &sideLeft, sizeof sideLeft);
            std::memcpy(right + n, &sideRight, sizeof sideRight);

            Eight v[kLines];
            transposeEight(values + n, v);
            for (std::size_t i = 0; i < kLines; ++i)
            {
                float* const ring = lines + lineOffset[i];
                const int lineMaskOf = lineMask[i];
                const int at = (lineWrite + n) & lineMaskOf;
                if (at >= guard && at + 8 <= lineMaskOf + 1)
                    std::memcpy(ring + at, &v[i], sizeof v[i]);
                else
                    for (int j = 0; j < 8; ++j)
                    {
                        const int into = (lineWrite + n + j) & lineMaskOf;
                        ring[into] = v[i][j];
                        if (into < guard)
                            ring[into + lineMaskOf + 1] = v[i][j];
                    }
            }
        }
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
        std::memcpy(damp.data(), &state, sizeof state);
        lineWrite = (lineWrite + count) & longestMask;
        return;
    }

    // Sample by sample, each sample's writes before the next one's reads.
    int write = lineWrite;
    for (int n = 0; n < count; ++n)
    {
        const Eight out = dampLines(readLines(n));

        // left = o0 + o2 + o4 + o6, right = o1 + o3 + o5 + o7, added in that order.
        const Lanes low = __builtin_shufflevector(out, out, 0, 1, 2, 3);
        const Lanes high = __builtin_shufflevector(out, out, 4, 5, 6, 7);
        const Lanes sides = ((low + __builtin_shufflevector(low, low, 2, 3, 2, 3)) + high) +
                            __builtin_shufflevector(high, high, 2, 3, 2, 3);
        if (tapLeftSum != nullptr)
        {
            left[n] = sides[0] + inner * tapLeftSum[n];
            right[n] = sides[1] + inner * tapRightSum[n];
        }
        else
        {
            left[n] = sides[0];
            right[n] = sides[1];
        }

        const Eight value = feedback(out, diffused[n]);
        const EightInt w{write, write, write, write, write, write, write, write};
        alignas(32) int into[kLines];
        const EightInt at = (w & mask) + offset;
        std::memcpy(into, &at, sizeof at);
        lines[into[0]] = value[0];
        lines[into[1]] = value[1];
        lines[into[2]] = value[2];
        lines[into[3]] = value[3];
        lines[into[4]] = value[4];
        lines[into[5]] = value[5];
        lines[into[6]] = value[6];
        lines[into[7]] = value[7];
        // The first samples of a ring are copied into its guard as well.
        if ((write & shortestMask) < guard)
            for (std::size_t i = 0; i < kLines; ++i)
                if ((write & lineMask[i]) < guard)
                    lines[into[i] + lineMask[i] + 1] = value[i];
        write = (write + 1) & longestMask;
    }

    std::memcpy(damp.data(), &state, sizeof state);
    lineWrite = write;
}
#else
// The feedback network. First, for every sample of the pass and every line, where it is read
// (the four neighbours' start in lineStorage and the Catmull-Rom fraction) and where it is
// written: none of that depends on the signal, so it comes before the input is diffused. Then
// the samples one by one, each step across the eight lines at once, as two groups of four: the
// builds whose vectors hold four floats (an eight-float vector split in two runs this loop at a
// quarter of the speed).
template <>
void Plate::runLinesIn<HWY_NAMESPACE::PlateBuild>(const float* input, const float* t, const float* tapLeftSum,
                                          const float* tapRightSum, float* left, float* right, int count)
{
    using namespace HWY_NAMESPACE;
    alignas(16) int from[kPass][kLines];
    alignas(16) float fraction[kPass][kLines];
    alignas(16) int to[kPass][kLines];
    {
        const Lanes modOld0 = lanesOf(modOld.data()), modOld1 = lanesOf(modOld.data() + 4);
        const Lanes modNew0 = lanesOf(modNew.data()), modNew1 = lanesOf(modNew.data() + 4);
        const Lanes modStep0 = modNew0 - modOld0, modStep1 = modNew1 - modOld1;
        const Lanes length0 = lanesOf(nominalLength.data()), length1 = lanesOf(nominalLength.data() + 4);
        const Lanes maxDelay0 = lanesOf(lineMaxDelay.data()), maxDelay1 = lanesOf(lineMaxDelay.data() + 4);
        const IntLanes mask0 = intLanesOf(lineMask.data()), mask1 = intLanesOf(lineMask.data() + 4);
        const IntLanes offset0 = intLanesOf(lineOffset.data()), offset1 = intLanesOf(lineOffset.data() + 4);
        const Lanes four = splat(4.0f);
        const Lanes zero = splat(0.0f);
        const Lanes one = splat(1.0f);
        for (int n = 0; n < count; ++n)
        {
            // The modulated delay, clamped so that a modulation deeper than a short line cannot
            // read ahead of the write index into stale samples, split for the Catmull-Rom read
            // (the delay is at least 4, so truncation is the floor). The four neighbours start one
            // sample before the read index.
            const Lanes place = splat(t[n]);
            const IntLanes write = splatInt((lineWrite + n) & longestMask);
            const auto start = [&](Lanes modOldLanes, Lanes modStep, Lanes length, Lanes maxDelay, IntLanes mask,
                                   IntLanes offset, float* fractionOut) {
                const Lanes mod = modOldLanes + modStep * place;
                const Lanes delay = lanes::clampLanes(length + mod, four, maxDelay);
                const IntLanes whole = lanes::truncateLanes(delay);
                const Lanes rest = delay - lanes::toLanes(whole);
                const IntLanes past = rest > zero; // all bits set where the read falls between samples
                lanes::storeLanes(fractionOut, lanes::select(past, one - rest, zero));
                return (((write - whole + past) - 1) & mask) + offset;
            };
            const IntLanes start0 = start(modOld0, modStep0, length0, maxDelay0, mask0, offset0, fraction[n]);
            const IntLanes start1 = start(modOld1, modStep1, length1, maxDelay1, mask1, offset1, fraction[n] + 4);
            const IntLanes at0 = (write & mask0) + offset0;
            const IntLanes at1 = (write & mask1) + offset1;
            std::memcpy(from[n], &start0, sizeof start0);
            std::memcpy(from[n] + 4, &start1, sizeof start1);
            std::memcpy(to[n], &at0, sizeof at0);
            std::memcpy(to[n] + 4, &at1, sizeof at1);
        }
    }

    alignas(16) float diffused[kPass];
    diffuseIn<HWY_NAMESPACE::PlateBuild>(input, diffused, count);

    float* const lines = lineStorage.data();
    const Lanes gain0 = lanesOf(gain.data()), gain1 = lanesOf(gain.data() + 4);
    const Lanes coefficient = splat(dampCoefficient);
    const Lanes keep = splat(1.0f - dampMix);
    const float inner = innerLevel;
    Lanes damp0 = lanesOf(damp.data()), damp1 = lanesOf(damp.data() + 4);
    int write = lineWrite;
    for (int n = 0; n < count; ++n)
    {
        const int* const at = from[n];
        Lanes a0, b0, c0, e0, a1, b1, c1, e1;
        transpose(lanesOf(lines + at[0]), lanesOf(lines + at[1]), lanesOf(lines + at[2]), lanesOf(lines + at[3]), a0,
                  b0, c0, e0);
        transpose(lanesOf(lines + at[4]), lanesOf(lines + at[5]), lanesOf(lines + at[6]), lanesOf(lines + at[7]), a1,
                  b1, c1, e1);
        const Lanes y0 = catmullRomLanes(a0, b0, c0, e0, lanesOf(fraction[n]));
        const Lanes y1 = catmullRomLanes(a1, b1, c1, e1, lanesOf(fraction[n] + 4));
        damp0 += coefficient * (y0 - damp0);
        damp1 += coefficient * (y1 - damp1);
        const Lanes out0 = damp0 + (y0 - damp0) * keep;
        const Lanes out1 = damp1 + (y1 - damp1) * keep;

        // left = o0 + o2 + o4 + o6, right = o1 + o3 + o5 + o7, added in that order.
        const Lanes sides = ((out0 + __builtin_shufflevector(out0, out0, 2, 3, 2, 3)) + out1) +
                            __builtin_shufflevector(out1, out1, 2, 3, 2, 3);
        if (tapLeftSum != nullptr)
        {
            left[n] = sides[0] + inner * tapLeftSum[n];
            right[n] = sides[1] + inner * tapRightSum[n];
        }
        else
        {
            left[n] = sides[0];
            right[n] = sides[1];
        }

        // Feedback: the gains, the Hadamard transform (spans 1 and 2 inside each group of four,
        // then span 4 between the groups), and the diffused input on top.
        const Lanes h0 = hadamard4(out0 * gain0);
        const Lanes h1 = hadamard4(out1 * gain1);
        const Lanes d = splat(diffused[n]);
        const Lanes value0 = kHadamardScale * (h0 + h1) + d;
        const Lanes value1 = kHadamardScale * (h0 - h1) + d;
        const int* const into = to[n];
        lines[into[0]] = value0[0];
        lines[into[1]] = value0[1];
        lines[into[2]] = value0[2];
        lines[into[3]] = value0[3];
        lines[into[4]] = value1[0];
        lines[into[5]] = value1[1];
        lines[into[6]] = value1[2];
        lines[into[7]] = value1[3];
        // The first samples of a ring are copied into its guard as well.
        if ((write & shortestMask) < guard)
        {
            alignas(16) float value[kLines];
            lanes::storeLanes(value, value0);
            lanes::storeLanes(value + 4, value1);
            for (std::size_t i = 0; i < kLines; ++i)
                if ((write & lineMask[i]) < guard)
                    lines[into[i] + lineMask[i] + 1] = value[i];
        }
        write = (write + 1) & longestMask;
    }

    lanes::storeLanes(damp.data(), damp0);
    lanes::storeLanes(damp.data() + 4, damp1);
    lineWrite = write;
}
#endif

template <>
void Plate::runPassesIn<HWY_NAMESPACE::PlateBuild>(const float* input, const float* t, float* left, float* right, int count)
{
    alignas(16) float tapLeftSum[kPass];
    alignas(16) float tapRightSum[kPass];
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
