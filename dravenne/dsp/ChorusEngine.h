#pragma once

#include <cstdint>

namespace Yenvaro
{

// One voice of a bucket-brigade chorus: the mono input is soft-clipped and band-limited, sampled
// into a 512-stage bucket line whose clock follows a slowly swept control value (a 1 Hz triangle
// through a rise/fall slew), and read out 512 clock ticks later with clock-dependent noise,
// a reconstruction filter and two DC blockers. It renders the wet signal only, and smooths the
// chorus amount its owner writes, handing the smoothed curve back for the mix.
class ChorusEngine
{
public:
    static constexpr int buckets = 512;

    // The owner sets `seed` and `startPhase` before preparing.
    void prepare(double sampleRate);
    void reset() noexcept;

    // Renders n wet samples and the smoothed amount of each; `in` and `out` are distinct.
    void process(const float* in, float* out, float* amountOut, int n) noexcept;

    // Both voices of a pair over the same input, exactly as two process calls; the amount
    // written is the second voice's.
    static void processPair(ChorusEngine& first, ChorusEngine& second, const float* in, float* outFirst,
                            float* outSecond, float* amountOut, int n) noexcept;

    float amount = 0.0f;            // 0..1, written by the owner
    std::uint32_t seed = 1;         // noise seed
    float startPhase = 0.0f;        // LFO phase after a reset, 0..1

    float smoothedAmount() const noexcept { return amountSmoother.value; }

    // Samples rendered in one go: the control path of a stretch first, then its bucket delays and
    // noise gains, then its audio.
    static constexpr int stretch = 64;

private:
    struct Smoother
    {
        float coefficient = 1.0f, value = 0.0f;
    };

    // A state-variable low-pass section (trapezoidal integrators).
    struct Section
    {
        float s1 = 0.0f, s2 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
        float process(float x) noexcept
        {
            const float e3 = x - s2;
            const float e1 = a1 * s1 + a2 * e3;
            const float e2 = s2 + a2 * s1 + a3 * e3;
            s1 = 2.0f * e1 - s1;
            s2 = 2.0f * e2 - s2;
            return e2;
        }
    };

    // A first-order bilinear high-pass.
    struct DcBlocker
    {
        float b0 = 1.0f, b1 = -1.0f, a1 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        void design(double sampleRate, double hz) noexcept;
        float process(float x) noexcept
        {
            const float y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };

    // The voices side by side, so that their sample-to-sample chains overlap.
    template <int count>
    static void render(ChorusEngine* const* voices, const float* in, float* const* out, float* amountOut, int n) noexcept;
    // The control values of the voices over the stretch's first n samples (LFO, smoothers, slew)
    // into their rows, and the last voice's smoothed amount of each sample into `amounts`; with
    // `withBand`, the two sections `bandFilter` also filter `clipped` into `band`.
    template <int count, bool withBand>
    static void steer(ChorusEngine* const* voices, float* amounts, int n, const float* clipped, Section* bandFilter,
                      float* band) noexcept;
    // One output sample from the soft-clipped input, with the stretch's rows at hand: the
    // filters' coefficients every 8th sample, the anti-alias filter, then the rest.
    float sound(float clippedInput, int i) noexcept;
    // The same from the anti-alias filter's output on: bucket line, noise, reconstruction, DC.
    float soundFromBand(float bandLimited, int i) noexcept;
    // The bucket line's output with its noise, ahead of the reconstruction filter.
    float bucketAndNoise(float bandLimited, int i) noexcept;
    // soundFromBand for both voices of a pair over the stretch's first n samples.
    static void soundPairFromBand(ChorusEngine* const* voices, const float* band0, const float* band1, float* wet0,
                                  float* wet1, int n) noexcept;
    float filterAngleFor(float delaySeconds) const noexcept;
    void setFilters(float delaySeconds) noexcept;
    // Whether the coefficients the filters would take over the stretch's first n samples are
    // the ones they have; then countDownOver keeps the 8-sample rhythm without touching them.
    bool filtersHoldOver(int n) const noexcept;
    void countDownOver(int n) noexcept;

    // The stretch's control values, bucket delays (s) and noise gains; they reach whole vectors
    // past the stretch (sixteen floats at most).
    struct Stretch
    {
        static constexpr int length = stretch + 16;
        alignas(64) float control[length] = {};
        alignas(64) float delay[length] = {};
        alignas(64) float noiseGain[length] = {};
    };

    double sampleRate = 48000.0;
    Smoother depth, centre, amountSmoother;
    float slew = 0.6f;
    float riseRate = 0.0f, fallRate = 0.0f;
    Section sections[4]; // 0, 1: anti-alias; 2, 3: reconstruction
    DcBlocker blocker15, blocker5;
    float line[buckets] = {};
    std::int32_t index = 0;
    double clockPosition = 0.0;
    float previousInput = 0.0f, bucketOutput = 0.0f;
    float phase = 0.0f;
    std::int32_t countdown = 0;
    std::uint32_t noiseState = 1;
    float filterAngle = -1.0f; // the filters' last corner (rad/s), so a held corner costs no tangent
    Stretch rows;
};

} // namespace Yenvaro
