#pragma once

#include <bit>
#include <cstdint>

// Inline exponentials and logarithms for the per-sample loops. They avoid the library call (and
// its errno wrapper) and are plain arithmetic the compiler can schedule across samples. Each
// states its error against the library function; all take and return finite values only.
namespace pln::approx
{

// 2^k for an integer k in -1022..1023, exactly.
inline double powerOfTwo(std::int64_t k)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// exp(x) for x in -700..0. Cody-Waite reduction to |r| <= ln2/2 and a degree-12 Taylor
// polynomial: relative error below 4e-16 (two ulps).
inline double expNegative(double x)
{
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2High = 0.693147180369123816490; // 32 significant bits: k*kLn2High is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const double k = (x * kLog2e + kRound) - kRound;
    const double r = (x - k * kLn2High) - k * kLn2Low;
    double p = 1.0 / 479001600.0;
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
    p = p * r + 1.0;
    p = p * r + 1.0;
    return p * powerOfTwo(static_cast<std::int64_t>(k));
}

// ln(1 + z) for z in 0..1, with 1 + z rounded first: the absolute error is below 2.5e-16
// (the rounding of 1 + z contributes up to 1.1e-16, the series less than 1e-17).
inline double log1pUnit(double z)
{
    constexpr double kLn2 = 0.6931471805599453;
    constexpr double kSqrt2 = 1.4142135623730951;
    double m = 1.0 + z;
    double shift = 0.0;
    if (m > kSqrt2) // keep m in [0.707, 1.414] so that |s| <= 0.1716
    {
        m *= 0.5;
        shift = kLn2;
    }
    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1)/(m + 1); m - 1 is exact.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = 1.0 / 19.0;
    p = p * s2 + 1.0 / 17.0;
    p = p * s2 + 1.0 / 15.0;
    p = p * s2 + 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    p = p * s2;
    return shift + (2.0 * s + 2.0 * s * p);
}

// log2(x) for a normal, positive float. Mantissa reduced to [0.707, 1.414] and the atanh series
// to s^9: absolute error below 2e-7 (a few float ulps of the results the modules use).
inline float log2Positive(float x)
{
    constexpr float kInvLn2Twice = 2.8853900817779268f; // 2 / ln 2
    const auto bits = std::bit_cast<std::uint32_t>(x);
    // Split so that the mantissa lands in [0.707, 1.414): bias the exponent by the bits of
    // sqrt(0.5)'s mantissa.
    const std::uint32_t shifted = bits - 0x3F3504F3u;
    const auto exponent = static_cast<float>(static_cast<std::int32_t>(shifted) >> 23);
    const float m = std::bit_cast<float>((shifted & 0x007FFFFFu) + 0x3F3504F3u);
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    const float p = ((((1.0f / 9.0f) * s2 + 1.0f / 7.0f) * s2 + 1.0f / 5.0f) * s2 + 1.0f / 3.0f) * s2;
    return exponent + kInvLn2Twice * (s + s * p);
}

// 2^x for x in -126..0 (smaller x returns 2^-126). Rounded split and a degree-7 Taylor polynomial
// of e^(f ln 2), |f| <= 0.5: relative error below 2e-7.
inline float exp2NonPositive(float x)
{
    x = x < -126.0f ? -126.0f : x;
    constexpr float kRound = 12582912.0f; // 1.5 * 2^23
    const float k = (x + kRound) - kRound;
    const float f = (x - k) * 0.6931471805599453f;
    float p = 1.0f / 5040.0f;
    p = p * f + 1.0f / 720.0f;
    p = p * f + 1.0f / 120.0f;
    p = p * f + 1.0f / 24.0f;
    p = p * f + 1.0f / 6.0f;
    p = p * f + 0.5f;
    p = p * f + 1.0f;
    p = p * f + 1.0f;
    const auto scale = std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(k) + 127) << 23);
    return p * scale;
}

} // namespace pln::approx
