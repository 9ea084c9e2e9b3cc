#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// Small signal helpers shared by the Pellonar modules.
namespace pln
{

// One-pole coefficient for a corner frequency: 1 - exp(-2*pi*min(0.49*sr, hz)/sr).
// A low-pass runs y += c*(x - y); the matching high-pass is x minus that low-pass.
double poleHz(double hz, double sampleRate);

// One-pole coefficient for a time constant: 1 - exp(-samples/(seconds*sr)). With the default of
// one sample it is a per-sample attack or release coefficient; pass the sub-block length for a
// per-call smoothing.
double poleSeconds(double seconds, double sampleRate, double samples = 1.0);

// Reads a three-entry table at a gliding choice g (clamped to 0..2) with linear interpolation.
float lerp3(const float (&table)[3], float g);

// Moves a value toward a target by at most maxStep.
float moveToward(float value, float target, float maxStep);

// A gliding choice follows its chosen index by at most count/(seconds*sr) per call, so a full
// step takes `seconds`; a negative value means "not set" and takes the target at once.
float glideChoice(float value, float target, int count, double seconds, double sampleRate);

// The mixing step of hash01 on an already combined 32-bit word, in [0, 1).
double hashMix01(std::uint32_t x);

// Repeatable random value in [0, 1) from the instance seed, a fixed key per motion and an index
// taken from the song position or the seconds clock. Only the low 32 bits of the index count.
double hash01(std::uint32_t seed, std::uint32_t key, std::int64_t index);

// Smooth random motion in -1..1: hash01 values at whole t, joined by a smoothstep.
double smoothNoise(std::uint32_t seed, std::uint32_t key, double t);

// Bar phase in cycles of a tempo-synced sweep: position / max(barQuarters * bars, 0.25).
double barCycles(double position, double barQuarters, double bars);

// The four-lane forms below are always inlined, so passing them by value never crosses a call: the
// warning that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Double-precision exp, log and tanh written out in plain arithmetic, so that the saturators'
// per-sample work is a few dozen multiplies and adds instead of library calls, and so that the same
// code runs on one value or on a vector of values (GCC vector extensions; with -ffp-contract=off
// every lane rounds exactly like the scalar code). exp reduces to r = x - k ln2 with |r| <= ln2/2
// and sums the Taylor series of exp(r) - 1 to r^13 in Estrin's scheme (short dependency chains,
// no division); the tanh integral reads a small table and sums two short series (see there); the
// squash detector's logarithm uses s = f/(2 + f) and a polynomial in s^2. All stay within about
// one unit in the last place; the tests measure them against the library.
namespace exactMath
{

using Double4 = double __attribute__((vector_size(32)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
// Eight lanes, for loops built for processors with 512-bit vectors (AVX-512), where each double
// operation is one instruction; elsewhere the compiler splits them.
using Double8 = double __attribute__((vector_size(64)));
using Bits8 = std::uint64_t __attribute__((vector_size(64)));
using Float8 = float __attribute__((vector_size(32)));

#define PLN_ALWAYS_INLINE inline __attribute__((always_inline))

template <typename T>
struct BitsOf;
template <>
struct BitsOf<double>
{
    using type = std::uint64_t;
};
template <>
struct BitsOf<Double4>
{
    using type = Bits4;
};
template <>
struct BitsOf<Double8>
{
    using type = Bits8;
};

template <typename T>
PLN_ALWAYS_INLINE typename BitsOf<T>::type toBits(const T& x)
{
    return __builtin_bit_cast(typename BitsOf<T>::type, x);
}

template <typename T, typename B>
PLN_ALWAYS_INLINE T fromBits(const B& b)
{
    return __builtin_bit_cast(T, b);
}

// The same value in every lane (or just the value).
template <typename T>
PLN_ALWAYS_INLINE T splat(double c)
{
    return T{} + c;
}

template <typename T>
PLN_ALWAYS_INLINE T absOf(const T& x)
{
    return fromBits<T>(toBits(x) & 0x7fffffffffffffffull);
}

// The magnitude of `x` with the sign of `sign`.
template <typename T>
PLN_ALWAYS_INLINE T withSignOf(const T& x, const T& sign)
{
    return fromBits<T>(toBits(x) | (toBits(sign) & 0x8000000000000000ull));
}

inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kLn2High = 0x1.62e42feep-1; // 32 significant bits: k * kLn2High is exact
inline constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
inline constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
inline constexpr double kRoundShift = 0x1.8p52; // adding it rounds to an integer held in the low bits

// exp(x) as 2^k (1 + m1), m1 = exp(r) - 1 with r = x - k ln2: returns 2^k, m1 and k. Valid for
// -1000 < x < 700 (beyond -708 the scale leaves the normal range: callers clamp first); NaN stays
// NaN. m1 keeps its full relative accuracy for small r, so with k = 0 it is expm1(x).
template <typename T>
PLN_ALWAYS_INLINE void expParts(const T& x, T& scale, T& m1, T& k)
{
    // 1/n! for n = 2..13.
    constexpr double kE2 = 0x1.0000000000000p-1;
    constexpr double kE3 = 0x1.5555555555555p-3;
    constexpr double kE4 = 0x1.5555555555555p-5;
    constexpr double kE5 = 0x1.1111111111111p-7;
    constexpr double kE6 = 0x1.6c16c16c16c17p-10;
    constexpr double kE7 = 0x1.a01a01a01a01ap-13;
    constexpr double kE8 = 0x1.a01a01a01a01ap-16;
    constexpr double kE9 = 0x1.71de3a556c734p-19;
    constexpr double kE10 = 0x1.27e4fb7789f5cp-22;
    constexpr double kE11 = 0x1.ae64567f544e4p-26;
    constexpr double kE12 = 0x1.1eed8eff8d898p-29;
    constexpr double kE13 = 0x1.6124613a86d09p-33;
    const T shifted = x * kInverseLn2 + kRoundShift;
    k = shifted - kRoundShift;
    const T r = (x - k * kLn2High) - k * kLn2Low;
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T r8 = r4 * r4;
    // (exp(r) - 1 - r) / r^2 = 1/2! + r/3! + ... + r^11/13!
    const T low = (kE2 + r * kE3) + r2 * (kE4 + r * kE5);
    const T middle = (kE6 + r * kE7) + r2 * (kE8 + r * kE9);
    const T high = (kE10 + r * kE11) + r2 * (kE12 + r * kE13);
    m1 = r + r2 * ((low + r4 * middle) + r8 * high);
    // k sits in the low bits of `shifted`; moved into the exponent field it gives 2^k.
    scale = fromBits<T>((toBits(shifted) + 1023u) << 52);
}

// exp(x) for -708 < x < 700 (NaN gives NaN), within about one unit in the last place.
template <typename T>
PLN_ALWAYS_INLINE T expOf(const T& x)
{
    T scale, m1, k;
    expParts(x, scale, m1, k);
    return (1.0 + m1) * scale;
}

// log1p(f) for f in [sqrt(1/2) - 1, sqrt(2) - 1].
template <typename T>
PLN_ALWAYS_INLINE T log1pNear(const T& f)
{
    constexpr double kLg1 = 0x1.5555555555593p-1;
    constexpr double kLg2 = 0x1.999999997fa04p-2;
    constexpr double kLg3 = 0x1.2492494229359p-2;
    constexpr double kLg4 = 0x1.c71c51d8e78afp-3;
    constexpr double kLg5 = 0x1.7466496cb03dep-3;
    constexpr double kLg6 = 0x1.39a09d078c69fp-3;
    constexpr double kLg7 = 0x1.2f112df3e5244p-3;
    const T s = f / (2.0 + f);
    const T z = s * s;
    const T w = z * z;
    const T even = w * (kLg2 + w * (kLg4 + w * kLg6));
    const T odd = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    const T halfSquare = 0.5 * f * f;
    return f - (halfSquare - s * (halfSquare + (odd + even)));
}

// Natural logarithm of a positive normal x (NaN and +inf give themselves), within about one unit
// in the last place.
template <typename T>
PLN_ALWAYS_INLINE T logOf(const T& x)
{
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)): the high word's mantissa bits, moved by the
    // distance of sqrt(2) from the next power of two, carries into the exponent from sqrt(2) on.
    const auto bits = toBits(x);
    const auto high = bits >> 32;
    const auto mantissaHigh = high & 0xfffffu;
    const auto carry = (mantissaHigh + 0x95f64u) & 0x100000u;
    const T m = fromBits<T>(((mantissaHigh | (carry ^ 0x3ff00000u)) << 32) | (bits & 0xffffffffu));
    // k + 1023 as a double: the biased exponent placed in the mantissa of 2^52.
    const T k = fromBits<T>(((high >> 20) + (carry >> 20)) | 0x4330000000000000ull) - (0x1p52 + 1023.0);
    const T f = m - 1.0;
    const T y = k * kLn2High + (log1pNear(f) + k * kLn2Low);
    return x < __builtin_inf() ? y : x; // +inf and NaN
}

// Whether any lane of an eight-lane comparison holds.
template <typename M>
PLN_ALWAYS_INLINE bool anyLane(const M& mask)
{
    const auto four = __builtin_shufflevector(mask, mask, 0, 1, 2, 3) | __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
    return ((four[0] | four[1]) | (four[2] | four[3])) != 0;
}

// tanh(x), within a few units in the last place also for tiny x; NaN gives NaN.
template <typename T>
PLN_ALWAYS_INLINE T tanhOf(const T& x)
{
    const T a = absOf(x);
    T scale, m1, k;
    expParts(-2.0 * (a > 20.0 ? splat<T>(20.0) : a), scale, m1, k); // beyond 20 the result is 1 anyway
    const T em1 = k == 0.0 ? m1 : (1.0 + m1) * scale - 1.0;         // expm1(-2a)
    return withSignOf(absOf(em1 / (2.0 + em1)), x);
}

// The tanh integral's table: for a = j/16, j = 0..320, F = e/(1 + e) and G = log1p(e) - ln 2 with
// e = exp(-2a), each rounded once.
struct IntegralEntry
{
    double share, offset; // F, G
};
extern const IntegralEntry kIntegralTable[321];

template <typename T, typename B>
PLN_ALWAYS_INLINE void integralEntries(const B& index, T& share, T& offset)
{
    if constexpr (std::is_same_v<T, double>)
    {
        share = kIntegralTable[index].share;
        offset = kIntegralTable[index].offset;
    }
    else if constexpr (std::is_same_v<T, Double8>)
    {
        // Each entry is one 16-byte load; the eight are then sorted into shares and offsets.
        using Pair = double __attribute__((vector_size(16)));
        const auto entry = [&index](int j) __attribute__((always_inline)) {
            Pair e;
            std::memcpy(&e, &kIntegralTable[index[j]], sizeof e);
            return e;
        };
        const Double4 e01 = __builtin_shufflevector(entry(0), entry(1), 0, 1, 2, 3);
        const Double4 e23 = __builtin_shufflevector(entry(2), entry(3), 0, 1, 2, 3);
        const Double4 e45 = __builtin_shufflevector(entry(4), entry(5), 0, 1, 2, 3);
        const Double4 e67 = __builtin_shufflevector(entry(6), entry(7), 0, 1, 2, 3);
        const Double8 e0123 = __builtin_shufflevector(e01, e23, 0, 1, 2, 3, 4, 5, 6, 7);
        const Double8 e4567 = __builtin_shufflevector(e45, e67, 0, 1, 2, 3, 4, 5, 6, 7);
        share = __builtin_shufflevector(e0123, e4567, 0, 2, 4, 6, 8, 10, 12, 14);
        offset = __builtin_shufflevector(e0123, e4567, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    else
    {
        const IntegralEntry& e0 = kIntegralTable[index[0]];
        const IntegralEntry& e1 = kIntegralTable[index[1]];
        const IntegralEntry& e2 = kIntegralTable[index[2]];
        const IntegralEntry& e3 = kIntegralTable[index[3]];
        share = T{e0.share, e1.share, e2.share, e3.share};
        offset = T{e0.offset, e1.offset, e2.offset, e3.offset};
    }
}

// Integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2, for v of any size (NaN gives NaN).
// With a = |v| = j/16 + t, |t| <= 1/32, and e_j = exp(-2j/16) from the table:
//   log1p(exp(-2a)) = log1p(e_j exp(-2t)) = log1p(e_j) + log1p(F expm1(-2t)), F = e_j/(1 + e_j),
// where |F expm1(-2t)| < 0.033, so short series do: expm1 to t^9, log1p to the 10th power. The
// table holds log1p(e_j) - ln 2, so small |v| lose nothing to cancellation against ln 2, and v = 0
// gives exactly 0. Beyond |v| = 20 the log term (< 5e-18) no longer changes the sum, so it is
// skipped.
template <typename T>
PLN_ALWAYS_INLINE T tanhIntegralOf(const T& v)
{
    // (-2)^n/n! for n = 2..9, and (-1)^(n+1)/n for n = 2..10.
    constexpr double kT2 = 0x1.0000000000000p+1;
    constexpr double kT3 = -0x1.5555555555555p+0;
    constexpr double kT4 = 0x1.5555555555555p-1;
    constexpr double kT5 = -0x1.1111111111111p-2;
    constexpr double kT6 = 0x1.6c16c16c16c17p-4;
    constexpr double kT7 = -0x1.a01a01a01a01ap-6;
    constexpr double kT8 = 0x1.a01a01a01a01ap-8;
    constexpr double kT9 = -0x1.71de3a556c734p-10;
    constexpr double kZ2 = -0x1.0000000000000p-1;
    constexpr double kZ3 = 0x1.5555555555555p-2;
    constexpr double kZ4 = -0x1.0000000000000p-2;
    constexpr double kZ5 = 0x1.999999999999ap-3;
    constexpr double kZ6 = -0x1.5555555555555p-3;
    constexpr double kZ7 = 0x1.2492492492492p-3;
    constexpr double kZ8 = -0x1.0000000000000p-3;
    constexpr double kZ9 = 0x1.c71c71c71c71cp-4;
    constexpr double kZ10 = -0x1.999999999999ap-4;
    const T a = absOf(v);
    const T shifted = (a < 20.0 ? a : splat<T>(20.0)) * 16.0 + kRoundShift; // j in the low bits
    const T t = a - (shifted - kRoundShift) * 0.0625; // exact
    T share, offset;
    integralEntries(toBits(shifted) & 0x1ffu, share, offset);
    const T t2 = t * t;
    const T t4 = t2 * t2;
    const T expm1 = -2.0 * t + t2 * (((kT2 + t * kT3) + t2 * (kT4 + t * kT5)) +
                                     t4 * ((kT6 + t * kT7) + t2 * (kT8 + t * kT9)));
    const T z = share * expm1;
    const T z2 = z * z;
    const T z4 = z2 * z2;
    const T log1p = z + z2 * ((((kZ2 + z * kZ3) + z2 * (kZ4 + z * kZ5)) + z4 * ((kZ6 + z * kZ7) + z2 * (kZ8 + z * kZ9))) +
                              z4 * z4 * kZ10);
    const T y = a + (offset + log1p);
    return a < 20.0 ? y : a - kLn2;
}

} // namespace exactMath

// Integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2 (see exactMath::tanhIntegralOf).
inline double tanhIntegral(double v)
{
    return exactMath::tanhIntegralOf(v);
}

// The anti-aliased tanh's step from the previous input `before` to the input `x`, given the tanh
// integrals of both: the difference quotient (L(x) - L(before)) / (x - before), or tanh of the mean
// where the two inputs are closer than 0.00001 (there the quotient is mostly rounding noise). The
// one formula of every saturator of the engine, for one value (double) or for four or eight
// consecutive inputs in lanes (Double4, Double8); all give the same bits lane by lane.
inline constexpr double kAdaaStillStep = 0.00001;

template <typename T>
PLN_ALWAYS_INLINE T adaaStep(const T& x, const T& before, const T& integral, const T& integralBefore)
{
    const T d = x - before;
    const T quotient = (integral - integralBefore) / d;
    const auto still = exactMath::absOf(d) < kAdaaStillStep;
    bool any; // rare with music
    if constexpr (std::is_same_v<T, double>)
        any = still;
    else if constexpr (sizeof(T) == sizeof(exactMath::Double8))
        any = exactMath::anyLane(still);
    else
        any = (still[0] | still[1] | still[2] | still[3]) != 0;
    return any ? (still ? exactMath::tanhOf((x + before) * 0.5) : quotient) : quotient;
}

// The tanh integrals of `count` inputs (a multiple of the lanes of T), T lanes at a time: what
// the block-wise saturators feed adaaStep with.
template <typename T>
PLN_ALWAYS_INLINE void tanhIntegrals(const double* in, double* out, int count)
{
    for (int k = 0; k < count; k += static_cast<int>(sizeof(T) / sizeof(double)))
    {
        T v;
        std::memcpy(&v, in + k, sizeof v);
        const T integral = exactMath::tanhIntegralOf(v);
        std::memcpy(out + k, &integral, sizeof integral);
    }
}

// adaaStep over `count` entries (a multiple of the lanes of T) of a run of inputs and their
// integrals, the previous input of the same channel being `distance` entries back (1 for one
// channel, 2 for interleaved pairs): finish(k, adaaStep(x[k], x[k - distance], L[k],
// L[k - distance])) for k = first, first + lanes, ... below first + count, the lanes holding the
// steps k, k + 1, ...
template <typename T, typename Finish>
PLN_ALWAYS_INLINE void adaaSteps(const double* x, const double* L, int first, int count, int distance, Finish finish)
{
    for (int k = first; k < first + count; k += static_cast<int>(sizeof(T) / sizeof(double)))
    {
        T now, before, integral, integralBefore;
        std::memcpy(&now, x + k, sizeof now);
        std::memcpy(&before, x + k - distance, sizeof before);
        std::memcpy(&integral, L + k, sizeof integral);
        std::memcpy(&integralBefore, L + k - distance, sizeof integralBefore);
        finish(k, adaaStep(now, before, integral, integralBefore));
    }
}

// First-order anti-aliased tanh: the difference quotient of the integral of tanh between the
// previous and the present input (adaaStep). Used with drive g and bias b as
// y = (AdaaTanh(g*x + b) - tanh(b)) / g.
class AdaaTanh
{
public:
    double process(double x)
    {
        double y;
        if (std::abs(x - previous) < kAdaaStillStep)
            y = adaaStep(x, previous, 0.0, 0.0); // the integrals are not needed there
        else
        {
            // The previous input's integral is usually the one computed on the last call.
            if (integralOf != previous)
            {
                integral = tanhIntegral(previous);
                integralOf = previous;
            }
            const double next = tanhIntegral(x);
            y = adaaStep(x, previous, next, integral);
            integral = next;
            integralOf = x;
        }
        previous = x;
        return y;
    }

    // Four consecutive inputs at once, x[0] first: the four outputs that four calls of process()
    // would give, bit for bit, with the integrals and quotients evaluated in four lanes.
    PLN_ALWAYS_INLINE exactMath::Double4 process4(const exactMath::Double4& x)
    {
        using exactMath::Double4;
        if (integralOf != previous)
        {
            integral = tanhIntegral(previous);
            integralOf = previous;
        }
        const Double4 next = exactMath::tanhIntegralOf(x);
        const Double4 before{previous, x[0], x[1], x[2]};
        const Double4 integralBefore{integral, next[0], next[1], next[2]};
        previous = integralOf = x[3];
        integral = next[3];
        return adaaStep(x, before, next, integralBefore);
    }

    // Eight consecutive inputs at once, x[0] first: the eight outputs that eight calls of process()
    // would give, bit for bit (as process4, eight lanes wide).
    PLN_ALWAYS_INLINE exactMath::Double8 process8(const exactMath::Double8& x)
    {
        using exactMath::Double8;
        if (integralOf != previous)
        {
            integral = tanhIntegral(previous);
            integralOf = previous;
        }
        const Double8 next = exactMath::tanhIntegralOf(x);
        // {previous, x[0], ..., x[6]}; the first lane is taken as it is (-0 stays -0).
        const Double8 before = __builtin_shufflevector(x, Double8{previous}, 8, 0, 1, 2, 3, 4, 5, 6);
        const Double8 integralBefore = __builtin_shufflevector(next, Double8{integral}, 8, 0, 1, 2, 3, 4, 5, 6);
        previous = integralOf = x[7];
        integral = next[7];
        return adaaStep(x, before, next, integralBefore);
    }

    void reset() { previous = 0.0; }

    double previous = 0.0;

private:
    // tanhIntegral(integralOf), kept so that each input's integral is evaluated once.
    double integralOf = 0.0;
    double integral = 0.0;
};

#pragma GCC diagnostic pop

// Keeps a module's wet output at the loudness of its input: per call the gain glides toward
// sqrt(dry power / wet power) within the bounds, per sample it ramps from the old to the new gain.
struct LevelMatch
{
    static constexpr float kGlide = 0.1f;

    float dryPower = 0.0f;
    float wetPower = 0.0f;
    float oldGain = 1.0f;
    float newGain = 1.0f;
    float lowerBound = 0.25f; // the prepared bounds come from each module
    float upperBound = 4.0f;
    float coefficient = 0.0f; // power smoothing per sample, poleSeconds of the module's time

    void setup(float lower, float upper, float powerCoefficient);
    void reset();
    void beginCall();
    // Per sample; inline because every module calls them in its sample loop.
    void track(float dryLeft, float dryRight, float wetLeft, float wetRight)
    {
        const float dryMid = (dryLeft + dryRight) * 0.5f;
        const float wetMid = (wetLeft + wetRight) * 0.5f;
        dryPower += coefficient * (dryMid * dryMid - dryPower);
        wetPower += coefficient * (wetMid * wetMid - wetPower);
    }
    // Consecutive samples in lanes (four or eight), lane 0 first: the same as that many calls of
    // track().
    template <typename Floats>
    PLN_ALWAYS_INLINE void trackLanes(Floats dryLeft, Floats dryRight, Floats wetLeft, Floats wetRight)
    {
        const Floats dryMid = (dryLeft + dryRight) * 0.5f;
        const Floats wetMid = (wetLeft + wetRight) * 0.5f;
        const Floats drySquare = dryMid * dryMid;
        const Floats wetSquare = wetMid * wetMid;
#pragma GCC unroll 16
        for (int j = 0; j < static_cast<int>(sizeof(Floats) / sizeof(float)); ++j)
        {
            dryPower += coefficient * (drySquare[j] - dryPower);
            wetPower += coefficient * (wetSquare[j] - wetPower);
        }
    }
    float gainAt(int n, int count) const
    {
        return oldGain + (newGain - oldGain) * static_cast<float>(n) / static_cast<float>(count);
    }
};

// Length of a module delay line holding `seconds`: the smallest power of two that is at least 4
// and at least trunc(seconds * sr) + 8.
int delayLineLength(double seconds, double sampleRate);

// A power-of-two ring of floats with its write index; sized (allocating) only in prepare.
struct DelayLine
{
    std::vector<float> samples;
    int mask = 0;
    int write = 0;

    void prepare(int powerOfTwoLength); // allocates and clears
    void prepareSeconds(double seconds, double sampleRate) { prepare(delayLineLength(seconds, sampleRate)); }
    void clear();

    int size() const { return static_cast<int>(samples.size()); }

    // Writes one sample at the write index and advances it.
    void push(float x)
    {
        samples[static_cast<std::size_t>(write)] = x;
        write = (write + 1) & mask;
    }

    // The sample pushed `delay` samples before the most recent one (0 = the most recent).
    float ago(int delay) const { return samples[static_cast<std::size_t>((write - 1 - delay) & mask)]; }
};

} // namespace pln
