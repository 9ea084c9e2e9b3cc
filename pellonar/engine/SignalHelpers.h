#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

// Double-precision exp, log and tanh written out in plain arithmetic (lanes/SaturatorLanes.h
// holds them and says how), one value at a time: the very code the vector kernels run, on a
// one-lane vector built once, so one value and lanes give the same bits.
namespace exactMath
{
double expOf(double x);  // for -708 < x < 700
double logOf(double x);  // for a positive normal x
double tanhOf(double x);

// The tanh integral's table: for a = j/16, j = 0..320, F = e/(1 + e) and G = log1p(e) - ln 2 with
// e = exp(-2a), each rounded once.
struct IntegralEntry
{
    double share, offset; // F, G
};
extern const IntegralEntry kIntegralTable[321];
} // namespace exactMath

// Integral of tanh, ln(cosh v) = |v| + log1p(exp(-2|v|)) - ln 2, for v of any size (NaN gives NaN;
// see lanes/SaturatorLanes.h).
double tanhIntegral(double v);

// Inputs closer than this take tanh of their mean instead of the difference quotient
// (lanes/SaturatorLanes.h, adaaStep).
inline constexpr double kAdaaStillStep = 0.00001;

// First-order anti-aliased tanh: the difference quotient of the integral of tanh between the
// previous and the present input (adaaStep, lanes/SaturatorLanes.h). Used with drive g and bias b
// as y = (AdaaTanh(g*x + b) - tanh(b)) / g. A vector kernel runs it over a run of inputs with
// adaaTanhRun (lanes/SaturatorLanes.h), which gives the bits of as many calls of process().
class AdaaTanh
{
public:
    double process(double x);

    // The previous input's tanh integral, kept so that each input's integral is evaluated once.
    double previousIntegral()
    {
        if (integralOf != previous)
        {
            integral = tanhIntegral(previous);
            integralOf = previous;
        }
        return integral;
    }

    // The end of a run of inputs taken in lanes: its last input and that input's integral.
    void endRun(double last, double lastIntegral)
    {
        previous = integralOf = last;
        integral = lastIntegral;
    }

    void reset() { previous = 0.0; }

    double previous = 0.0;

private:
    // tanhIntegral(integralOf).
    double integralOf = 0.0;
    double integral = 0.0;
};

// The four-lane saturator of the filter in GCC vector extensions, the form before
// lanes/SaturatorLanes.h: kept only until the filter has moved there, then to be deleted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace exactMath
{
using Double4 = double __attribute__((vector_size(32)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));

#define PLN_ALWAYS_INLINE inline __attribute__((always_inline))

inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kLn2High = 0x1.62e42feep-1;
inline constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
inline constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
inline constexpr double kRoundShift = 0x1.8p52;

PLN_ALWAYS_INLINE Bits4 toBits(const Double4& x)
{
    return __builtin_bit_cast(Bits4, x);
}

PLN_ALWAYS_INLINE Double4 fromBits(const Bits4& b)
{
    return __builtin_bit_cast(Double4, b);
}

PLN_ALWAYS_INLINE Double4 absOf(const Double4& x)
{
    return fromBits(toBits(x) & 0x7fffffffffffffffull);
}

PLN_ALWAYS_INLINE void expParts(const Double4& x, Double4& scale, Double4& m1, Double4& k)
{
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
    const Double4 shifted = x * kInverseLn2 + kRoundShift;
    k = shifted - kRoundShift;
    const Double4 r = (x - k * kLn2High) - k * kLn2Low;
    const Double4 r2 = r * r;
    const Double4 r4 = r2 * r2;
    const Double4 r8 = r4 * r4;
    const Double4 low = (kE2 + r * kE3) + r2 * (kE4 + r * kE5);
    const Double4 middle = (kE6 + r * kE7) + r2 * (kE8 + r * kE9);
    const Double4 high = (kE10 + r * kE11) + r2 * (kE12 + r * kE13);
    m1 = r + r2 * ((low + r4 * middle) + r8 * high);
    scale = fromBits((toBits(shifted) + 1023u) << 52);
}

PLN_ALWAYS_INLINE Double4 tanhOf(const Double4& x)
{
    const Double4 a = absOf(x);
    Double4 scale, m1, k;
    expParts(-2.0 * (a > 20.0 ? Double4{} + 20.0 : a), scale, m1, k);
    const Double4 em1 = k == 0.0 ? m1 : (1.0 + m1) * scale - 1.0;
    return fromBits(toBits(absOf(em1 / (2.0 + em1))) | (toBits(x) & 0x8000000000000000ull));
}

PLN_ALWAYS_INLINE Double4 tanhIntegralOf(const Double4& v)
{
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
    const Double4 a = absOf(v);
    const Double4 shifted = (a < 20.0 ? a : Double4{} + 20.0) * 16.0 + kRoundShift;
    const Double4 t = a - (shifted - kRoundShift) * 0.0625;
    const Bits4 index = toBits(shifted) & 0x1ffu;
    const IntegralEntry& e0 = kIntegralTable[index[0]];
    const IntegralEntry& e1 = kIntegralTable[index[1]];
    const IntegralEntry& e2 = kIntegralTable[index[2]];
    const IntegralEntry& e3 = kIntegralTable[index[3]];
    const Double4 share{e0.share, e1.share, e2.share, e3.share};
    const Double4 offset{e0.offset, e1.offset, e2.offset, e3.offset};
    const Double4 t2 = t * t;
    const Double4 t4 = t2 * t2;
    const Double4 expm1 = -2.0 * t + t2 * (((kT2 + t * kT3) + t2 * (kT4 + t * kT5)) +
                                           t4 * ((kT6 + t * kT7) + t2 * (kT8 + t * kT9)));
    const Double4 z = share * expm1;
    const Double4 z2 = z * z;
    const Double4 z4 = z2 * z2;
    const Double4 log1p = z + z2 * ((((kZ2 + z * kZ3) + z2 * (kZ4 + z * kZ5)) + z4 * ((kZ6 + z * kZ7) + z2 * (kZ8 + z * kZ9))) +
                                    z4 * z4 * kZ10);
    const Double4 y = a + (offset + log1p);
    return a < 20.0 ? y : a - kLn2;
}
} // namespace exactMath

PLN_ALWAYS_INLINE exactMath::Double4 adaaStep(const exactMath::Double4& x, const exactMath::Double4& before,
                                              const exactMath::Double4& integral,
                                              const exactMath::Double4& integralBefore)
{
    const exactMath::Double4 d = x - before;
    const exactMath::Double4 quotient = (integral - integralBefore) / d;
    const auto still = exactMath::absOf(d) < kAdaaStillStep;
    const bool any = (still[0] | still[1] | still[2] | still[3]) != 0;
    return any ? (still ? exactMath::tanhOf((x + before) * 0.5) : quotient) : quotient;
}

template <typename T>
PLN_ALWAYS_INLINE void tanhIntegrals(const double* in, double* out, int count)
{
    for (int k = 0; k < count; k += 4)
    {
        T v;
        std::memcpy(&v, in + k, sizeof v);
        const T integral = exactMath::tanhIntegralOf(v);
        std::memcpy(out + k, &integral, sizeof integral);
    }
}

template <typename T, typename Finish>
PLN_ALWAYS_INLINE void adaaSteps(const double* x, const double* L, int first, int count, int distance, Finish finish)
{
    for (int k = first; k < first + count; k += 4)
    {
        T now, before, integral, integralBefore;
        std::memcpy(&now, x + k, sizeof now);
        std::memcpy(&before, x + k - distance, sizeof before);
        std::memcpy(&integral, L + k, sizeof integral);
        std::memcpy(&integralBefore, L + k - distance, sizeof integralBefore);
        finish(k, adaaStep(now, before, integral, integralBefore));
    }
}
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
    // A run of consecutive samples, as that many calls of track().
    void trackRun(const float* dryLeft, const float* dryRight, const float* wetLeft, const float* wetRight, int count)
    {
        for (int n = 0; n < count; ++n)
            track(dryLeft[n], dryRight[n], wetLeft[n], wetRight[n]);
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
