#pragma once

#include <cstring>

// Double lanes (GCC/Clang vector extensions; where the processor has no vectors that wide the
// compiler splits each operation into several, which keeps that many independent chains of work
// side by side) and the functions the anti-aliased saturators of the modules need, lane by lane:
// expm1 and exp, tanh and the integral of tanh. Every lane carries an error of a few units in the
// last place of a double, like the library's functions: the saturator takes differences of tanh integrals of neighbouring
// inputs, which magnifies the absolute error of each integral by up to 1e5, and that must still
// stay far below the float rounding of its output.
//
// Passing these vectors by value differs between the baseline and the AVX builds; they only travel
// between always-inlined helpers within one build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pln::lanes
{

using Doubles = double __attribute__((vector_size(32)));   // 4 lanes

#define PLN_LANES_INLINE inline __attribute__((always_inline))

template <typename V>
PLN_LANES_INLINE V splatLanes(double x)
{
    return V{} + x;
}

template <typename V>
PLN_LANES_INLINE V loadLanes(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
PLN_LANES_INLINE void storeLanes(double* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// What a lane comparison gives: all bits set in a true lane.
template <typename V>
using MaskOf = decltype(V{} < V{});

PLN_LANES_INLINE Doubles selectLanes(MaskOf<Doubles> mask, Doubles yes, Doubles no)
{
    using M = MaskOf<Doubles>;
    return reinterpret_cast<Doubles>((mask & reinterpret_cast<M>(yes)) | (~mask & reinterpret_cast<M>(no)));
}

PLN_LANES_INLINE Doubles absLanes(Doubles x)
{
    return reinterpret_cast<Doubles>(reinterpret_cast<MaskOf<Doubles>>(x) & 0x7fffffffffffffffL);
}

// a < b lane by lane for a and b at or above +0 (NaN counts as above everything): as integers their
// bit patterns are ordered like the values. Built from a 64-bit subtraction and a shift, which
// processors without 256-bit vectors also have (their vector compare of doubles would be taken
// apart lane by lane).
PLN_LANES_INLINE MaskOf<Doubles> lessLanes(Doubles a, Doubles b)
{
    using M = MaskOf<Doubles>;
    using U = unsigned long __attribute__((vector_size(32)));
    const U difference = reinterpret_cast<U>(reinterpret_cast<M>(a) - reinterpret_cast<M>(b));
    return -reinterpret_cast<M>(difference >> 63);
}

// The smaller of a and b, both at or above +0.
PLN_LANES_INLINE Doubles minLanes(Doubles a, Doubles b) { return selectLanes(lessLanes(b, a), b, a); }

// The magnitude of `magnitude` with the sign of `sign`.
PLN_LANES_INLINE Doubles withSignOf(Doubles magnitude, Doubles sign)
{
    using M = MaskOf<Doubles>;
    return reinterpret_cast<Doubles>(reinterpret_cast<M>(magnitude)
                                     | (reinterpret_cast<M>(sign) & static_cast<long>(0x8000000000000000UL)));
}

// 2^k from x + 1.5 * 2^52 (x rounded to the integer k there, |k| < 1023): its low bits hold k.
PLN_LANES_INLINE Doubles powerOfTwoFromRounded(Doubles shifted)
{
    return reinterpret_cast<Doubles>((reinterpret_cast<MaskOf<Doubles>>(shifted) + 1023) << 52);
}

PLN_LANES_INLINE bool anyLane(MaskOf<Doubles> mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

// Two sets of four lanes worked in step: each operation is issued for both before the next, so
// their long chains of dependent operations overlap (the lanes of one wide vector, but built from
// two, which both the baseline and the AVX builds handle well).
struct DoublesPair
{
    Doubles lo, hi;
};
struct MaskPair
{
    MaskOf<Doubles> lo, hi;
};

PLN_LANES_INLINE DoublesPair operator+(DoublesPair a, DoublesPair b) { return {a.lo + b.lo, a.hi + b.hi}; }
PLN_LANES_INLINE DoublesPair operator-(DoublesPair a, DoublesPair b) { return {a.lo - b.lo, a.hi - b.hi}; }
PLN_LANES_INLINE DoublesPair operator*(DoublesPair a, DoublesPair b) { return {a.lo * b.lo, a.hi * b.hi}; }
PLN_LANES_INLINE DoublesPair operator/(DoublesPair a, DoublesPair b) { return {a.lo / b.lo, a.hi / b.hi}; }
PLN_LANES_INLINE DoublesPair operator+(DoublesPair a, double b) { return {a.lo + b, a.hi + b}; }
PLN_LANES_INLINE DoublesPair operator-(DoublesPair a, double b) { return {a.lo - b, a.hi - b}; }
PLN_LANES_INLINE DoublesPair operator*(DoublesPair a, double b) { return {a.lo * b, a.hi * b}; }
PLN_LANES_INLINE DoublesPair operator+(double a, DoublesPair b) { return {a + b.lo, a + b.hi}; }
PLN_LANES_INLINE DoublesPair operator*(double a, DoublesPair b) { return {a * b.lo, a * b.hi}; }
template <>
PLN_LANES_INLINE DoublesPair splatLanes<DoublesPair>(double x)
{
    return {splatLanes<Doubles>(x), splatLanes<Doubles>(x)};
}
template <>
PLN_LANES_INLINE DoublesPair loadLanes<DoublesPair>(const double* p)
{
    return {loadLanes<Doubles>(p), loadLanes<Doubles>(p + 4)};
}
PLN_LANES_INLINE void storeLanes(double* p, DoublesPair v)
{
    storeLanes(p, v.lo);
    storeLanes(p + 4, v.hi);
}
PLN_LANES_INLINE DoublesPair selectLanes(MaskPair mask, DoublesPair yes, DoublesPair no)
{
    return {selectLanes(mask.lo, yes.lo, no.lo), selectLanes(mask.hi, yes.hi, no.hi)};
}
PLN_LANES_INLINE DoublesPair absLanes(DoublesPair x) { return {absLanes(x.lo), absLanes(x.hi)}; }
PLN_LANES_INLINE DoublesPair minLanes(DoublesPair a, DoublesPair b) { return {minLanes(a.lo, b.lo), minLanes(a.hi, b.hi)}; }
PLN_LANES_INLINE MaskPair lessLanes(DoublesPair a, DoublesPair b) { return {lessLanes(a.lo, b.lo), lessLanes(a.hi, b.hi)}; }
PLN_LANES_INLINE DoublesPair withSignOf(DoublesPair magnitude, DoublesPair sign)
{
    return {withSignOf(magnitude.lo, sign.lo), withSignOf(magnitude.hi, sign.hi)};
}
PLN_LANES_INLINE DoublesPair powerOfTwoFromRounded(DoublesPair shifted)
{
    return {powerOfTwoFromRounded(shifted.lo), powerOfTwoFromRounded(shifted.hi)};
}

// Eight doubles in one vector, for functions built for processors with 512-bit vectors (AVX-512),
// where each operation is one instruction; elsewhere the compiler splits it like DoublesPair.
using Doubles8 = double __attribute__((vector_size(64)));

PLN_LANES_INLINE Doubles8 absLanes(Doubles8 x)
{
    return reinterpret_cast<Doubles8>(reinterpret_cast<MaskOf<Doubles8>>(x) & 0x7fffffffffffffffL);
}

PLN_LANES_INLINE Doubles8 powerOfTwoFromRounded(Doubles8 shifted)
{
    return reinterpret_cast<Doubles8>((reinterpret_cast<MaskOf<Doubles8>>(shifted) + 1023) << 52);
}

// exp(x) - 1 and exp(x) for x in [-100, 0]: x = k ln2 + r with |r| <= ln2/2, then
// expm1(r) = r + r^2 P(r) with P a degree-10 polynomial fitted on Chebyshev nodes (its error adds
// below 1e-18 of the result), summed in Estrin's order (short dependency chains), then scaled by
// 2^k. Both results are within about two units in the last place.
template <typename V>
PLN_LANES_INLINE void expm1AndExpLanes(V x, V& em1, V& e)
{
    constexpr double kInvLn2 = 1.4426950408889634;
    constexpr double kLn2High = 6.93147180369123816490e-01; // 32 significant bits: k * kLn2High is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const V shifted = x * kInvLn2 + kRound;
    const V k = shifted - kRound;
    const V r = (x - k * kLn2High) - k * kLn2Low;
    const V scale = powerOfTwoFromRounded(shifted);

    const V r2 = r * r;
    const V r4 = r2 * r2;
    const V r8 = r4 * r4;
    const V p01 = 0.5 + r * 0.1666666666666667;
    const V p23 = 0.04166666666666667 + r * 0.008333333333326141;
    const V p45 = 0.0013888888888883752 + r * 0.00019841269874800493;
    const V p67 = 2.4801587325533363e-05 + r * 2.7557255425746435e-06;
    const V p89 = 2.7557273661348637e-07 + r * 2.510520637395701e-08;
    const V p0123 = p01 + r2 * p23;
    const V p4567 = p45 + r2 * p67;
    const V p8910 = p89 + r2 * 2.0914679376583935e-09;
    const V p = (p0123 + r4 * p4567) + r8 * p8910;

    const V q = r + r2 * p; // expm1(r)
    const V scaled = scale * q;
    em1 = scaled + (scale - 1.0);
    e = scaled + scale;
}

// 2 atanh(s) for |s| <= 3 - 2 sqrt(2) = 0.1716 (z = s^2 <= 0.02944): 2s + 2s z Q(z) with Q a
// degree-6 polynomial fitted on Chebyshev nodes (its error adds below 5e-18 of the result).
template <typename V>
PLN_LANES_INLINE V twoAtanhLanes(V s)
{
    const V z = s * s;
    const V z2 = z * z;
    const V z4 = z2 * z2;
    const V q01 = 0.3333333333333335 + z * 0.19999999999949752;
    const V q23 = 0.14285714312987743 + z * 0.1111110556739754;
    const V q45 = 0.09091444562630861 + z * 0.07665860800278021;
    const V q = (q01 + z2 * q23) + z4 * (q45 + z2 * 0.07308224842521703);
    const V twice = s + s;
    return twice + twice * (z * q);
}

// The integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2, lane by lane. With
// e = exp(-2|v|): where e > sqrt(2) - 1 (|v| below 0.4407), log1p(e) - ln 2 = ln((1 + e)/2)
// = 2 atanh((e - 1)/(e + 3)); beyond, log1p(e) = 2 atanh(e/(e + 2)); either way |s| <= 0.1716 (a
// rounding at the border only moves s a hair past it). Beyond |v| = 40 the log term
// (below 2e-35) cannot change the sum, so the exponential is taken at 40 at most.
// The same in two halves, for callers that run each half over a whole block (shorter chains per
// loop): first the argument s of the atanh from v, then the integral from v and s.
template <typename V>
PLN_LANES_INLINE V tanhIntegralFirstHalf(V v)
{
    constexpr double kSplit = 0.4406867935097714; // -ln(sqrt(2) - 1) / 2: there e = sqrt(2) - 1
    const V a = absLanes(v);
    V em1, e;
    expm1AndExpLanes<V>(-2.0 * minLanes(a, splatLanes<V>(40.0)), em1, e);
    const auto near = lessLanes(a, splatLanes<V>(kSplit));
    return selectLanes(near, em1, e) / selectLanes(near, em1 + 4.0, e + 2.0);
}

template <typename V>
PLN_LANES_INLINE V tanhIntegralSecondHalf(V v, V s)
{
    constexpr double kLn2 = 0.6931471805599453;
    constexpr double kSplit = 0.4406867935097714;
    const V a = absLanes(v);
    const auto near = lessLanes(a, splatLanes<V>(kSplit));
    return (a + twoAtanhLanes<V>(s)) - selectLanes(near, splatLanes<V>(0.0), splatLanes<V>(kLn2));
}

template <typename V>
PLN_LANES_INLINE V tanhIntegralLanes(V v)
{
    return tanhIntegralSecondHalf<V>(v, tanhIntegralFirstHalf<V>(v));
}

// The integral of tanh exactly as tanhIntegralLanes gives it, bit for bit, with its choices (the
// cap at 40, the side of the split, the terms picked) made by comparisons of doubles and blends:
// one instruction each where the processor compares and blends four doubles at once (AVX), which
// shortens the long chain of each lane; without AVX it takes a few more instructions than
// tanhIntegralLanes.
template <typename V>
PLN_LANES_INLINE V tanhIntegralBlendLanes(V v)
{
    constexpr double kSplit = 0.4406867935097714;
    constexpr double kLn2 = 0.6931471805599453;
    const V a = absLanes(v);
    const V cap = splatLanes<V>(40.0);
    V em1, e;
    expm1AndExpLanes<V>(-2.0 * (a < cap ? a : cap), em1, e); // a NaN takes 40, as in minLanes
    const auto near = a < splatLanes<V>(kSplit);              // false for NaN, as lessLanes
    const V s = (near ? em1 : e) / (near ? em1 + 4.0 : e + 2.0);
    return (a + twoAtanhLanes<V>(s)) - (near ? splatLanes<V>(0.0) : splatLanes<V>(kLn2));
}

PLN_LANES_INLINE DoublesPair tanhIntegralBlendLanes(DoublesPair v)
{
    return {tanhIntegralBlendLanes(v.lo), tanhIntegralBlendLanes(v.hi)};
}

// The tanh integrals of `count` inputs (a multiple of 8) as tanhIntegralBlendLanes gives them, eight
// lanes at a time: one instruction each in the AVX-512 build of a sample loop (see
// lanes/Targets.h), which calls it where its double passes are eight lanes wide.
PLN_LANES_INLINE void tanhIntegralsWide(const double* in, double* out, int count)
{
    for (int k = 0; k < count; k += 8)
    {
        Doubles8 v;
        std::memcpy(&v, in + k, sizeof v);
        const Doubles8 integral = tanhIntegralBlendLanes(v);
        std::memcpy(out + k, &integral, sizeof integral);
    }
}

// tanh(m) lane by lane: -expm1(-2|m|) / (2 + expm1(-2|m|)) with the sign of m; from |m| = 40 on the
// result is 1 in double anyway. A NaN stays NaN.
template <typename V>
PLN_LANES_INLINE V tanhLanes(V m)
{
    const V a = absLanes(m);
    V em1, e;
    expm1AndExpLanes<V>(-2.0 * minLanes(a, splatLanes<V>(40.0)), em1, e);
    const V t = withSignOf(absLanes(em1) / (em1 + 2.0), m); // em1 <= 0; +0 at m = 0
    return selectLanes(lessLanes(splatLanes<V>(__builtin_inf()), a), m, t);
}

// sin x lane by lane for |x| up to about 1.6e6: x = k pi/2 + r with |r| <= pi/4 (pi/2 in three
// parts of 33 bits, so k times the first two is exact for |k| < 2^20), then the sine or cosine of
// r by the classic minimax polynomials (errors below one unit in the last place), chosen and signed
// by the quadrant k mod 4. Callers send larger or non-finite arguments elsewhere.
// Where `cosine` is all ones a lane gives cos x instead: the same reduction, one quadrant further
// on (cos x = sin(x + pi/2)).
PLN_LANES_INLINE Doubles sineOrCosineLanes(Doubles x, MaskOf<Doubles> cosine)
{
    using M = MaskOf<Doubles>;
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const Doubles shifted = x * 0.63661977236758134308 + kShift; // 2/pi
    const Doubles k = shifted - kShift;
    const M quadrant = reinterpret_cast<M>(shifted) - cosine; // all ones is -1: one quadrant on
    constexpr double kQuarter1 = 1.57079632673412561417e+00;
    constexpr double kQuarter2 = 6.07710050630396597660e-11;
    constexpr double kQuarter3 = 2.02226624871116645580e-21;
    const Doubles r = ((x - k * kQuarter1) - k * kQuarter2) - k * kQuarter3;

    const Doubles z = r * r;
    const Doubles s =
        r + (z * r) * (-1.66666666666666324348e-01 +
                       z * (8.33333333332248946124e-03 +
                            z * (-1.98412698298579493134e-04 +
                                 z * (2.75573137070700676789e-06 +
                                      z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const Doubles half = 0.5 * z;
    const Doubles w = 1.0 - half;
    const Doubles c =
        w + (((1.0 - w) - half) +
             z * (z * (4.16666666666666019037e-02 +
                       z * (-1.38888888888741095749e-03 +
                            z * (2.48015872894767294178e-05 +
                                 z * (-2.75573143513906633035e-07 +
                                      z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))))));

    // Quadrants 1 and 3 take the cosine, 2 and 3 the negative.
    const M odd = -(quadrant & 1);
    const M bits = ((reinterpret_cast<M>(c) & odd) | (reinterpret_cast<M>(s) & ~odd)) ^ ((quadrant & 2) << 62);
    return reinterpret_cast<Doubles>(bits);
}

// sin x in every lane.
PLN_LANES_INLINE Doubles sineLanes(Doubles x) { return sineOrCosineLanes(x, MaskOf<Doubles>{}); }

} // namespace pln::lanes

#pragma GCC diagnostic pop
