// The saturators' exact-rounding exp, log, tanh and tanh integral, and the anti-aliased tanh's one
// step (adaaStep), written once over a Highway descriptor of doubles: a kernel runs them on whole
// vectors and its tail on a one-lane descriptor, and AdaaTanh runs them on one value
// (SignalHelpers.cpp), so every form gives the same bits. Include it after <hwy/highway.h> in a file
// built through foreach_target.h (see Targets.h), or once in a file built for the static target.
//
// They are plain arithmetic instead of library calls, so that the per-sample work is a few dozen
// multiplies and adds, and every build rounds them alike (no fused multiply-add: the engine is
// compiled with -ffp-contract=off). exp reduces to r = x - k ln2 with |r| <= ln2/2 and sums the
// Taylor series of exp(r) - 1 to r^13 in Estrin's scheme (short dependency chains, no division);
// the tanh integral reads a small table and sums two short series (see there); the squash
// detector's logarithm uses s = f/(2 + f) and a polynomial in s^2. All stay within about one unit
// in the last place; tests/pellonar/engine/DoubleLanesTest.cpp measures them against the library.
#if defined(PLN_SATURATOR_LANES_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_SATURATOR_LANES_TOGGLE
#undef PLN_SATURATOR_LANES_TOGGLE
#else
#define PLN_SATURATOR_LANES_TOGGLE
#endif

#include "pellonar/engine/SignalHelpers.h" // the tanh integral's table, kAdaaStillStep

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace pln::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace saturator
{
inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kLn2High = 0x1.62e42feep-1; // 32 significant bits: k * kLn2High is exact
inline constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
inline constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
inline constexpr double kRoundShift = 0x1.8p52; // adding it rounds to an integer held in the low bits
} // namespace saturator

// The magnitude of `x` with the sign of `sign`, on the bits (NaN payloads pass unchanged).
template <class D, class V = hn::Vec<D>>
HWY_INLINE V withSignOf(D d, V x, V sign)
{
    const hn::RebindToUnsigned<D> du;
    const auto signBit = hn::Set(du, 0x8000000000000000ull);
    return hn::BitCast(d, hn::Or(hn::BitCast(du, x), hn::And(hn::BitCast(du, sign), signBit)));
}

// |x| on the bits.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V magnitudeOf(D d, V x)
{
    const hn::RebindToUnsigned<D> du;
    return hn::BitCast(d, hn::And(hn::BitCast(du, x), hn::Set(du, 0x7fffffffffffffffull)));
}

// exp(x) as 2^k (1 + m1), m1 = exp(r) - 1 with r = x - k ln2: gives 2^k, m1 and k. Valid for
// -1000 < x < 700 (beyond -708 the scale leaves the normal range: callers clamp first); NaN stays
// NaN. m1 keeps its full relative accuracy for small r, so with k = 0 it is expm1(x).
template <class D, class V = hn::Vec<D>>
HWY_INLINE void expParts(D d, V x, V& scale, V& m1, V& k)
{
    using namespace saturator;
    const hn::RebindToUnsigned<D> du;
    // 1/n! for n = 2..13.
    const V e2 = hn::Set(d, 0x1.0000000000000p-1);
    const V e3 = hn::Set(d, 0x1.5555555555555p-3);
    const V e4 = hn::Set(d, 0x1.5555555555555p-5);
    const V e5 = hn::Set(d, 0x1.1111111111111p-7);
    const V e6 = hn::Set(d, 0x1.6c16c16c16c17p-10);
    const V e7 = hn::Set(d, 0x1.a01a01a01a01ap-13);
    const V e8 = hn::Set(d, 0x1.a01a01a01a01ap-16);
    const V e9 = hn::Set(d, 0x1.71de3a556c734p-19);
    const V e10 = hn::Set(d, 0x1.27e4fb7789f5cp-22);
    const V e11 = hn::Set(d, 0x1.ae64567f544e4p-26);
    const V e12 = hn::Set(d, 0x1.1eed8eff8d898p-29);
    const V e13 = hn::Set(d, 0x1.6124613a86d09p-33);
    const V shift = hn::Set(d, kRoundShift);
    const V shifted = x * hn::Set(d, kInverseLn2) + shift;
    k = shifted - shift;
    const V r = (x - k * hn::Set(d, kLn2High)) - k * hn::Set(d, kLn2Low);
    const V r2 = r * r;
    const V r4 = r2 * r2;
    const V r8 = r4 * r4;
    // (exp(r) - 1 - r) / r^2 = 1/2! + r/3! + ... + r^11/13!
    const V low = (e2 + r * e3) + r2 * (e4 + r * e5);
    const V middle = (e6 + r * e7) + r2 * (e8 + r * e9);
    const V high = (e10 + r * e11) + r2 * (e12 + r * e13);
    m1 = r + r2 * ((low + r4 * middle) + r8 * high);
    // k sits in the low bits of `shifted`; moved into the exponent field it gives 2^k.
    scale = hn::BitCast(d, hn::ShiftLeft<52>(hn::BitCast(du, shifted) + hn::Set(du, 1023u)));
}

// exp(x) for -708 < x < 700 (NaN gives NaN), within about one unit in the last place.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V expOf(D d, V x)
{
    V scale, m1, k;
    expParts(d, x, scale, m1, k);
    return (hn::Set(d, 1.0) + m1) * scale;
}

// log1p(f) for f in [sqrt(1/2) - 1, sqrt(2) - 1].
template <class D, class V = hn::Vec<D>>
HWY_INLINE V log1pNear(D d, V f)
{
    const V lg1 = hn::Set(d, 0x1.5555555555593p-1);
    const V lg2 = hn::Set(d, 0x1.999999997fa04p-2);
    const V lg3 = hn::Set(d, 0x1.2492494229359p-2);
    const V lg4 = hn::Set(d, 0x1.c71c51d8e78afp-3);
    const V lg5 = hn::Set(d, 0x1.7466496cb03dep-3);
    const V lg6 = hn::Set(d, 0x1.39a09d078c69fp-3);
    const V lg7 = hn::Set(d, 0x1.2f112df3e5244p-3);
    const V s = f / (hn::Set(d, 2.0) + f);
    const V z = s * s;
    const V w = z * z;
    const V even = w * (lg2 + w * (lg4 + w * lg6));
    const V odd = z * (lg1 + w * (lg3 + w * (lg5 + w * lg7)));
    const V halfSquare = hn::Set(d, 0.5) * f * f;
    return f - (halfSquare - s * (halfSquare + (odd + even)));
}

// Natural logarithm of a positive normal x (NaN and +inf give themselves), within about one unit
// in the last place.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V logOf(D d, V x)
{
    using namespace saturator;
    const hn::RebindToUnsigned<D> du;
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)): the high word's mantissa bits, moved by the
    // distance of sqrt(2) from the next power of two, carries into the exponent from sqrt(2) on.
    const auto bits = hn::BitCast(du, x);
    const auto high = hn::ShiftRight<32>(bits);
    const auto mantissaHigh = hn::And(high, hn::Set(du, 0xfffffu));
    const auto carry = hn::And(mantissaHigh + hn::Set(du, 0x95f64u), hn::Set(du, 0x100000u));
    const auto mBits = hn::Or(hn::ShiftLeft<32>(hn::Or(mantissaHigh, hn::Xor(carry, hn::Set(du, 0x3ff00000u)))),
                              hn::And(bits, hn::Set(du, 0xffffffffu)));
    const V m = hn::BitCast(d, mBits);
    // k + 1023 as a double: the biased exponent placed in the mantissa of 2^52.
    const auto kBits = hn::Or(hn::ShiftRight<20>(high) + hn::ShiftRight<20>(carry), hn::Set(du, 0x4330000000000000ull));
    const V k = hn::BitCast(d, kBits) - hn::Set(d, 0x1p52 + 1023.0);
    const V f = m - hn::Set(d, 1.0);
    const V y = k * hn::Set(d, kLn2High) + (log1pNear(d, f) + k * hn::Set(d, kLn2Low));
    return hn::IfThenElse(hn::Lt(x, hn::Inf(d)), y, x); // +inf and NaN
}

// tanh(x), within a few units in the last place also for tiny x; NaN gives NaN.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V tanhOf(D d, V x)
{
    const V a = magnitudeOf(d, x);
    const V twenty = hn::Set(d, 20.0);
    V scale, m1, k;
    // Beyond 20 the result is 1 anyway.
    expParts(d, hn::Set(d, -2.0) * hn::IfThenElse(hn::Lt(twenty, a), twenty, a), scale, m1, k);
    const V em1 = hn::IfThenElse(hn::Eq(k, hn::Zero(d)), m1, (hn::Set(d, 1.0) + m1) * scale - hn::Set(d, 1.0)); // expm1(-2a)
    return withSignOf(d, magnitudeOf(d, em1 / (hn::Set(d, 2.0) + em1)), x);
}

// The tanh integral table's shares and offsets at the lanes' indices `entry`: each entry one
// 16-byte load, pairs of entries sorted into shares and offsets, and halves joined (cheaper than two
// gathers, and no store of the entries to read them back).
template <class D, class V = hn::Vec<D>>
HWY_INLINE void integralEntries(D d, const std::int64_t* entry, V& share, V& offset)
{
    const exactMath::IntegralEntry* const table = exactMath::kIntegralTable;
    if constexpr (hn::MaxLanes(d) == 1)
    {
        share = hn::Set(d, table[entry[0]].share);
        offset = hn::Set(d, table[entry[0]].offset);
    }
#if HWY_TARGET != HWY_SCALAR // whose vectors hold one lane
    else if constexpr (hn::MaxLanes(d) == 2)
    {
        const V first = hn::LoadU(d, &table[entry[0]].share);
        const V second = hn::LoadU(d, &table[entry[1]].share);
        share = hn::InterleaveLower(d, first, second);
        offset = hn::InterleaveUpper(d, first, second);
    }
    else
    {
        const hn::Half<D> half;
        hn::Vec<decltype(half)> shareLow, offsetLow, shareHigh, offsetHigh;
        integralEntries(half, entry, shareLow, offsetLow);
        integralEntries(half, entry + hn::MaxLanes(half), shareHigh, offsetHigh);
        share = hn::Combine(d, shareHigh, shareLow);
        offset = hn::Combine(d, offsetHigh, offsetLow);
    }
#endif
}

// Integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2, for v of any size (NaN gives NaN).
// With a = |v| = j/16 + t, |t| <= 1/32, and e_j = exp(-2j/16) from the table:
//   log1p(exp(-2a)) = log1p(e_j exp(-2t)) = log1p(e_j) + log1p(F expm1(-2t)), F = e_j/(1 + e_j),
// where |F expm1(-2t)| < 0.033, so short series do: expm1 to t^9, log1p to the 10th power. The
// table holds log1p(e_j) - ln 2, so small |v| lose nothing to cancellation against ln 2, and v = 0
// gives exactly 0. Beyond |v| = 20 the log term (< 5e-18) no longer changes the sum, so it is
// skipped.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V tanhIntegralOf(D d, V v)
{
    using namespace saturator;
    const hn::RebindToSigned<D> di;
    // (-2)^n/n! for n = 2..9, and (-1)^(n+1)/n for n = 2..10.
    const V t2c = hn::Set(d, 0x1.0000000000000p+1);
    const V t3c = hn::Set(d, -0x1.5555555555555p+0);
    const V t4c = hn::Set(d, 0x1.5555555555555p-1);
    const V t5c = hn::Set(d, -0x1.1111111111111p-2);
    const V t6c = hn::Set(d, 0x1.6c16c16c16c17p-4);
    const V t7c = hn::Set(d, -0x1.a01a01a01a01ap-6);
    const V t8c = hn::Set(d, 0x1.a01a01a01a01ap-8);
    const V t9c = hn::Set(d, -0x1.71de3a556c734p-10);
    const V z2c = hn::Set(d, -0x1.0000000000000p-1);
    const V z3c = hn::Set(d, 0x1.5555555555555p-2);
    const V z4c = hn::Set(d, -0x1.0000000000000p-2);
    const V z5c = hn::Set(d, 0x1.999999999999ap-3);
    const V z6c = hn::Set(d, -0x1.5555555555555p-3);
    const V z7c = hn::Set(d, 0x1.2492492492492p-3);
    const V z8c = hn::Set(d, -0x1.0000000000000p-3);
    const V z9c = hn::Set(d, 0x1.c71c71c71c71cp-4);
    const V z10c = hn::Set(d, -0x1.999999999999ap-4);
    const V a = magnitudeOf(d, v);
    const V twenty = hn::Set(d, 20.0);
    const auto inside = hn::Lt(a, twenty);
    const V shift = hn::Set(d, kRoundShift);
    const V shifted = hn::IfThenElse(inside, a, twenty) * hn::Set(d, 16.0) + shift; // j in the low bits
    const V t = a - (shifted - shift) * hn::Set(d, 0.0625);                          // exact
    HWY_ALIGN std::int64_t entry[hn::MaxLanes(d)];
    hn::Store(hn::And(hn::BitCast(di, shifted), hn::Set(di, 0x1ff)), di, entry);
    V share, offset;
    integralEntries(d, entry, share, offset);
    const V tt2 = t * t;
    const V tt4 = tt2 * tt2;
    const V expm1 = hn::Set(d, -2.0) * t + tt2 * (((t2c + t * t3c) + tt2 * (t4c + t * t5c)) +
                                                  tt4 * ((t6c + t * t7c) + tt2 * (t8c + t * t9c)));
    const V z = share * expm1;
    const V zz2 = z * z;
    const V zz4 = zz2 * zz2;
    const V log1p = z + zz2 * ((((z2c + z * z3c) + zz2 * (z4c + z * z5c)) + zz4 * ((z6c + z * z7c) + zz2 * (z8c + z * z9c))) +
                               zz4 * zz4 * z10c);
    const V y = a + (offset + log1p);
    return hn::IfThenElse(inside, y, a - hn::Set(d, kLn2));
}

// The anti-aliased tanh's step from the previous input `before` to the input `x`, given the tanh
// integrals of both: the difference quotient (L(x) - L(before)) / (x - before), or tanh of the mean
// where the two inputs are closer than kAdaaStillStep (there the quotient is mostly rounding
// noise). The one formula of every saturator of the engine.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V adaaStep(D d, V x, V before, V integral, V integralBefore)
{
    const V step = x - before;
    const V quotient = (integral - integralBefore) / step;
    const auto still = hn::Lt(magnitudeOf(d, step), hn::Set(d, kAdaaStillStep));
    if (HWY_LIKELY(hn::AllFalse(d, still))) // rare with music
        return quotient;
    return hn::IfThenElse(still, tanhOf(d, (x + before) * hn::Set(d, 0.5)), quotient);
}

// Runs body(d, i) over whole vectors of d from i = 0 on, then one value at a time on a one-lane
// descriptor up to `count`: a run of any length written once for both, the tail rounding like the
// rest.
template <class D, class Body>
HWY_INLINE void acrossDoubles(D d, int count, const Body& body)
{
    const int lanes = static_cast<int>(hn::Lanes(d));
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        body(d, i);
    const hn::CappedTag<double, 1> one;
    for (; i < count; ++i)
        body(one, i);
}

// The same over the widest vectors of the build.
template <class Body>
HWY_INLINE void acrossDoubles(int count, const Body& body)
{
    acrossDoubles(hn::ScalableTag<double>(), count, body);
}

// The tanh integrals of `count` inputs, vectors of d and then the tail: what the block-wise
// saturators feed adaaStep with.
template <class D>
HWY_INLINE void tanhIntegrals(D d, const double* in, double* out, int count)
{
    acrossDoubles(d, count, [&](auto dk, int i) HWY_ATTR { hn::StoreU(tanhIntegralOf(dk, hn::LoadU(dk, in + i)), dk, out + i); });
}

// adaaStep over `count` steps of a run of inputs `x` and their integrals `L`, the previous input of
// the same channel being `distance` entries back (1 for one channel, 2 for interleaved pairs):
// finish(dk, k, adaaStep(x[k], x[k - distance], L[k], L[k - distance])) for k = first ..
// first + count - 1, a vector of d (the lanes holding the steps k, k + 1, ...) at a time and the
// tail on a one-lane descriptor dk.
template <class D, class Finish>
HWY_INLINE void adaaSteps(D d, const double* x, const double* L, int first, int count, int distance,
                          const Finish& finish)
{
    acrossDoubles(d, count, [&](auto dk, int i) HWY_ATTR {
        const int k = first + i;
        finish(dk, k,
               adaaStep(dk, hn::LoadU(dk, x + k), hn::LoadU(dk, x + k - distance), hn::LoadU(dk, L + k),
                        hn::LoadU(dk, L + k - distance)));
    });
}

// AdaaTanh over a run of `count` consecutive inputs in lanes, the outputs that as many calls of its
// process() give, bit for bit: x[1..count] hold the inputs, x[0] and L[0] get the saturator's
// previous input and its integral, L[1..count] the inputs' integrals; finish(d, k, y) takes the
// steps k = 1..count, a vector (of descriptor d) at a time. In two halves, so that a caller with
// several saturators can take all the integrals first and give the stores time to land before
// the steps read them back shifted by one.
HWY_INLINE void adaaTanhIntegrals(AdaaTanh& saturator, double* x, double* L, int count)
{
    x[0] = saturator.previous;
    L[0] = saturator.previousIntegral();
    tanhIntegrals(hn::ScalableTag<double>(), x + 1, L + 1, count);
}

template <class Finish>
HWY_INLINE void adaaTanhSteps(AdaaTanh& saturator, const double* x, const double* L, int count, const Finish& finish)
{
    if (count < 1)
        return;
    adaaSteps(hn::ScalableTag<double>(), x, L, 1, count, 1, finish);
    saturator.endRun(x[count], L[count]);
}

template <class Finish>
HWY_INLINE void adaaTanhRun(AdaaTanh& saturator, double* x, double* L, int count, const Finish& finish)
{
    adaaTanhIntegrals(saturator, x, L, count);
    adaaTanhSteps(saturator, x, L, count, finish);
}

} // namespace pln::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // PLN_SATURATOR_LANES_TOGGLE
