#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Moves a value toward a target by at most maxStep. Inline, as per-sample loops call it.
inline float moveToward(float value, float target, float maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

// A gliding choice follows its chosen index by at most count/(seconds*sr) per call, so a full
// step takes `seconds`; a negative value means "not set" and takes the target at once.
float glideChoice(float value, float target, int count, double seconds, double sampleRate);

// The mixing step of hash01 on an already combined 32-bit word, in [0, 1).
inline double hashMix01(std::uint32_t x)
{
    x ^= x << 13;
    const std::uint32_t r = (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<double>(r) / 2147483648.0;
}

// Repeatable random value in [0, 1) from the instance seed, a fixed key per motion and an index
// taken from the song position or the seconds clock. Only the low 32 bits of the index count.
inline double hash01(std::uint32_t seed, std::uint32_t key, std::int64_t index)
{
    const auto i = static_cast<std::uint32_t>(index);
    return hashMix01(seed ^ key ^ (i * 0x9E3779B1u));
}

// Smooth random motion in -1..1: hash01 values at whole t, joined by a smoothstep. (Inline, with
// hash01, as the modules draw several per sub-block.)
inline double smoothNoise(std::uint32_t seed, std::uint32_t key, double t)
{
    const double whole = std::floor(t);
    const double f = std::clamp(t - whole, 0.0, 1.0);
    const auto i = static_cast<std::int64_t>(whole);
    const double a = hash01(seed, key, i);
    const double b = hash01(seed, key, i + 1);
    return 2.0 * (a + (b - a) * f * f * (3.0 - 2.0 * f)) - 1.0;
}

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
// adaaTanhIntegrals and adaaTanhSteps (lanes/SaturatorLanes.h), which give the bits of as many
// calls of process().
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
