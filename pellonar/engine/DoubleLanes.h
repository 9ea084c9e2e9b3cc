#pragma once

#include <cstring>

// Four double lanes (GCC/Clang vector extensions; on a processor without 256-bit vectors the
// compiler splits each operation in two) and the few functions the echo's saturator needs, lane by
// lane: expm1, tanh and the integral of tanh. They are written so that every lane carries an error
// of a few units in the last place of a double, like the library's functions: the saturator takes
// differences of tanh integrals of neighbouring inputs, which magnifies the absolute error of each
// integral by up to 1e5, and that must still stay far below the float rounding of its output.
// Passing these by value differs between the baseline and the AVX builds; they are only used in
// always-inlined helpers within one build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pln
{

using Doubles = double __attribute__((vector_size(32)));
using DoubleMask = long long __attribute__((vector_size(32))); // all bits set in a true lane

#define PLN_LANES_INLINE inline __attribute__((always_inline))

PLN_LANES_INLINE Doubles splatDoubles(double x) { return Doubles{x, x, x, x}; }

PLN_LANES_INLINE Doubles loadDoubles(const double* p)
{
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_LANES_INLINE void storeDoubles(double* p, Doubles v) { std::memcpy(p, &v, sizeof v); }

PLN_LANES_INLINE Doubles selectDoubles(DoubleMask mask, Doubles yes, Doubles no)
{
    return reinterpret_cast<Doubles>((mask & reinterpret_cast<DoubleMask>(yes)) | (~mask & reinterpret_cast<DoubleMask>(no)));
}

PLN_LANES_INLINE Doubles absDoubles(Doubles x)
{
    const DoubleMask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    return reinterpret_cast<Doubles>(reinterpret_cast<DoubleMask>(x) & magnitude);
}

PLN_LANES_INLINE Doubles minDoubles(Doubles a, Doubles b) { return selectDoubles(b < a, b, a); }

PLN_LANES_INLINE bool anyLane(DoubleMask mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

// exp(x) - 1 and exp(x) for x in [-100, 0]: x = k ln2 + r with |r| <= ln2/2, expm1(r) from its
// Taylor series to r^13 (the first term left out is below 5e-18 of the result), then scaled by 2^k.
// Both results are within about two units in the last place.
PLN_LANES_INLINE void expm1AndExpLanes(Doubles x, Doubles& em1, Doubles& e)
{
    constexpr double kInvLn2 = 1.4426950408889634;
    constexpr double kLn2High = 6.93147180369123816490e-01; // 32 significant bits: k * kLn2High is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const Doubles shifted = x * kInvLn2 + kRound;
    const Doubles k = shifted - kRound;
    const Doubles r = (x - k * kLn2High) - k * kLn2Low;
    // The low bits of `shifted` hold k; 2^k is built from them as an exponent.
    const DoubleMask bits = (reinterpret_cast<DoubleMask>(shifted) + 1023) << 52;
    const Doubles scale = reinterpret_cast<Doubles>(bits);

    Doubles p = splatDoubles(1.0 / 6227020800.0); // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    const Doubles q = r + (r * r) * p; // expm1(r)
    const Doubles scaled = scale * q;
    em1 = scaled + (scale - 1.0);
    e = scaled + scale;
}

// 2 atanh(s) for |s| <= 0.1716 (z = s^2 <= 0.02944): 2s (1 + z/3 + z^2/5 + ... + z^10/21), the
// first term left out being below 3e-17 of the result.
PLN_LANES_INLINE Doubles twoAtanhLanes(Doubles s)
{
    const Doubles z = s * s;
    Doubles p = splatDoubles(1.0 / 21.0);
    p = p * z + 1.0 / 19.0;
    p = p * z + 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z + 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    const Doubles twice = s + s;
    return twice + twice * (z * p);
}

// The integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2, lane by lane. With
// e = exp(-2|v|): where e > sqrt(2) - 1, log1p(e) - ln 2 = ln((1 + e)/2) = 2 atanh((e - 1)/(e + 3));
// below, log1p(e) = 2 atanh(e/(e + 2)); either way |s| <= 0.1716. Beyond |v| = 40 the log term
// (below 2e-35) cannot change the sum, so the exponential is taken at 40 at most.
PLN_LANES_INLINE Doubles tanhIntegralLanes(Doubles v)
{
    constexpr double kLn2 = 0.6931471805599453;
    constexpr double kSqrt2Minus2 = -0.5857864376269049; // e - 1 at e = sqrt(2) - 1
    const Doubles a = absDoubles(v);
    Doubles em1, e;
    expm1AndExpLanes(-2.0 * minDoubles(a, splatDoubles(40.0)), em1, e);
    const DoubleMask near = em1 > kSqrt2Minus2;
    const Doubles s = selectDoubles(near, em1 / (em1 + 4.0), e / (e + 2.0));
    return (a + twoAtanhLanes(s)) - selectDoubles(near, splatDoubles(0.0), splatDoubles(kLn2));
}

// tanh(m) lane by lane: -expm1(-2|m|) / (2 + expm1(-2|m|)) with the sign of m; from |m| = 40 on the
// result is 1 in double anyway.
PLN_LANES_INLINE Doubles tanhLanes(Doubles m)
{
    const DoubleMask sign = {static_cast<long long>(0x8000000000000000ULL), static_cast<long long>(0x8000000000000000ULL),
                             static_cast<long long>(0x8000000000000000ULL), static_cast<long long>(0x8000000000000000ULL)};
    const Doubles a = absDoubles(m);
    Doubles em1, e;
    expm1AndExpLanes(-2.0 * minDoubles(a, splatDoubles(40.0)), em1, e);
    const Doubles magnitude = absDoubles(em1) / (em1 + 2.0); // em1 <= 0; +0 at m = 0
    return reinterpret_cast<Doubles>(reinterpret_cast<DoubleMask>(magnitude) | (reinterpret_cast<DoubleMask>(m) & sign));
}

} // namespace pln

#pragma GCC diagnostic pop
