#pragma once

#include <cstring>

// tanh and its integral ln(cosh v) in double precision, four values at a time: the anti-aliased
// saturator of the filter module evaluates them for a whole sub-block before its sample loop.
// Both stay within a few units in the last place of the double result (see TanhLanesTest), far
// below what the float signal they feed can resolve. Plain multiplies, adds, bit operations and
// one division each; built on the GCC/Clang vector extensions, so an AVX2 build of the caller
// runs each group of four in one instruction.
namespace pln::tanhlanes
{

// Every function here is inlined, so the warning about passing 32-byte vectors without AVX
// (a calling convention that never comes into play) is only noise.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

using Doubles = double __attribute__((vector_size(32)));
using Longs = long long __attribute__((vector_size(32)));

#define PLN_TANH_INLINE inline __attribute__((always_inline))

PLN_TANH_INLINE Doubles splat(double x)
{
    return Doubles{x, x, x, x};
}

PLN_TANH_INLINE Doubles load(const double* p)
{
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLN_TANH_INLINE void store(double* p, Doubles v)
{
    std::memcpy(p, &v, sizeof v);
}

PLN_TANH_INLINE Doubles absolute(Doubles x)
{
    return reinterpret_cast<Doubles>(reinterpret_cast<Longs>(x) & 0x7fffffffffffffffLL);
}

// Lane by lane choice; `mask` comes from a lane comparison (all bits set where it holds).
PLN_TANH_INLINE Doubles select(Longs mask, Doubles yes, Doubles no)
{
    return reinterpret_cast<Doubles>((mask & reinterpret_cast<Longs>(yes)) | (~mask & reinterpret_cast<Longs>(no)));
}

PLN_TANH_INLINE bool anyLane(Longs mask)
{
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

namespace detail
{
inline constexpr double kLn2Hi = 6.93147180369123816490e-01; // ln 2 with its low 21 bits zero
inline constexpr double kLn2Lo = 1.90821492927058770002e-10; // ln 2 - kLn2Hi
inline constexpr double kInvLn2 = 1.44269504088896338700e+00;
inline constexpr double kRoundShift = 0x1.8p52; // adding it rounds to an integer held in the low bits
inline constexpr double kHalfSqrtHalf = -0.29289321881345248; // sqrt(1/2) - 1

// expm1(x) for x from -60 to 0. x = k*ln2 + r with k = round(x/ln2), |r| <= ln2/2 (the product
// k*kLn2Hi is exact, so r carries only the rounding of its last subtraction); expm1(r) from its
// Taylor series to r^13/13! (the first term left out, r^14/14!, is below 2e-17 of r); then
// expm1(x) = 2^k*expm1(r) + (2^k - 1). For k = 0 the result is expm1(r) itself, so small
// arguments keep their full relative precision.
PLN_TANH_INLINE Doubles expm1NonPositive(Doubles x)
{
    const Doubles shifted = x * kInvLn2 + kRoundShift;
    const Doubles k = shifted - kRoundShift;
    const Doubles r = (x - k * kLn2Hi) - k * kLn2Lo;
    // (expm1(r) - r)/r^2 = 1/2! + r/3! + ... + r^11/13!, in Estrin's scheme for a short chain.
    const Doubles r2 = r * r;
    const Doubles r4 = r2 * r2;
    const Doubles p0 = (0.5 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0 + r * (1.0 / 120.0));
    const Doubles p1 = (1.0 / 720.0 + r * (1.0 / 5040.0)) + r2 * (1.0 / 40320.0 + r * (1.0 / 362880.0));
    const Doubles p2 = (1.0 / 3628800.0 + r * (1.0 / 39916800.0)) + r2 * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0));
    const Doubles p = p0 + r4 * (p1 + r4 * p2);
    const Doubles q = r + r2 * p;
    // 2^k from the integer k held in the low bits of `shifted` (k from -87 to 0).
    const Doubles scale = reinterpret_cast<Doubles>((reinterpret_cast<Longs>(shifted) + 1023) << 52);
    return scale * q + (scale - 1.0);
}

// log(1 + h) for h from -0.5 to 0, the reduction and the polynomial of the classic fdlibm log:
// 1 + h = 2^k*(1 + f) with f from sqrt(1/2) - 1 to sqrt(2) - 1 and k 0 or -1. For k = -1,
// f = 2*(1 + h) - 1 = 1 + 2h, which is exact there. With s = f/(2 + f), log(1 + f) =
// f - (f^2/2 - s*(f^2/2 + R(s^2))), R accurate to 2^-58.45.
PLN_TANH_INLINE Doubles log1pHalfNegative(Doubles h)
{
    const Longs lower = h < kHalfSqrtHalf;
    const Doubles f = select(lower, 1.0 + 2.0 * h, h);
    const Doubles k = select(lower, splat(-1.0), splat(0.0));
    const Doubles s = f / (2.0 + f);
    const Doubles z = s * s;
    const Doubles w = z * z;
    const Doubles t1 = w * (3.999999999940941908e-01 + w * (2.222219843214978396e-01 + w * 1.531383769920937332e-01));
    const Doubles t2 =
        z * (6.666666666666735130e-01
             + w * (2.857142874366239149e-01 + w * (1.818357216161805012e-01 + w * 1.479819860511658591e-01)));
    const Doubles r = t2 + t1;
    const Doubles hfsq = 0.5 * f * f;
    return k * kLn2Hi - ((hfsq - (s * (hfsq + r) + k * kLn2Lo)) - f);
}
} // namespace detail

// tanh(x). With E = expm1(-2|x|), tanh|x| = -E/(2 + E); beyond |x| = 30 the result is 1 anyway.
PLN_TANH_INLINE Doubles tanhLanes(Doubles x)
{
    const Doubles a = absolute(x);
    const Doubles clamped = select(a < 30.0, a, splat(30.0)); // NaN takes 30: its sign bit decides
    const Doubles e = detail::expm1NonPositive(-2.0 * clamped);
    const Doubles t = absolute(e) / (2.0 + e); // |E| rather than -E: tanh(+0) is +0
    const Longs sign = reinterpret_cast<Longs>(x) & static_cast<long long>(0x8000000000000000ULL);
    const Doubles result = reinterpret_cast<Doubles>(reinterpret_cast<Longs>(t) | sign);
    return select(x == x, result, x); // NaN stays NaN
}

// The integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2 = |v| + log(1 + E/2) with
// E = expm1(-2|v|). Beyond |v| = 30 the log term is -ln 2 to the last bit (as it is from 18.4
// on), so the argument of expm1 is held there; an infinite or NaN v passes through |v|.
// In two halves, for callers that run each half over a whole block (shorter chains per loop):
// first E, then the integral from v and E.
PLN_TANH_INLINE Doubles tanhIntegralFirstHalf(Doubles v)
{
    const Doubles a = absolute(v);
    return detail::expm1NonPositive(-2.0 * select(a < 30.0, a, splat(30.0)));
}

PLN_TANH_INLINE Doubles tanhIntegralSecondHalf(Doubles v, Doubles e)
{
    return absolute(v) + detail::log1pHalfNegative(0.5 * e);
}

PLN_TANH_INLINE Doubles tanhIntegralLanes(Doubles v)
{
    return tanhIntegralSecondHalf(v, tanhIntegralFirstHalf(v));
}

// The same on four doubles in memory, for callers that do not work with the vector type.
PLN_TANH_INLINE void tanhOfFour(const double* in, double* out)
{
    store(out, tanhLanes(load(in)));
}

PLN_TANH_INLINE void tanhIntegralOfFour(const double* in, double* out)
{
    store(out, tanhIntegralLanes(load(in)));
}

#pragma GCC diagnostic pop

} // namespace pln::tanhlanes
