// The engine's chunk steps without a recursion are built once per processor family with Google
// Highway; the loop bodies are plain C++, defined once under the guard and inlined into each
// family's functions, where the compiler takes them a vector of samples at a time. The engine is
// compiled without fused multiply-adds, so every build rounds like scalar code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sollweir/engine/ChunkRuns.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "sollweir/engine/ChunkRuns.h"

#include "tapedeck/BitSelect.h"
#include "tapedeck/FastMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#ifndef SOLLWEIR_CHUNK_RUNS_ONCE
#define SOLLWEIR_CHUNK_RUNS_ONCE

namespace slw::runs
{
namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float log2e = 1.44269504088896340736f;
constexpr double log2of10 = 3.32192809488736234787;
constexpr float stages = 1024.0f;
constexpr float restDelaySeconds = 0.010000001f; // the line's delay with the tide at rest
} // namespace

// 2^x for |x| <= 126, worked out in double precision and rounded once to float: so nearly always
// the correctly rounded value, as the library's exp2f and powf give it (for the tide's range
// -1..1 and 10^m, 2^m they differ by one unit in the last place in 0.005 % of the values).
[[gnu::always_inline]] inline float preciseExp2(double x) noexcept
{
    // x = n + r with n the nearest whole number: adding 1.5 · 2^52 leaves n in the low bits.
    constexpr double shift = 0x1.8p52;
    const double shifted = x + shift;
    const double f = (x - (shifted - shift)) * 0.69314718055994530942; // |f| <= ln 2 / 2
    // e^f by its Taylor series to f^9, within 1e-11.
    const double p = 1.0 + f * (1.0 + f * (1.0 / 2.0 + f * (1.0 / 6.0 + f * (1.0 / 24.0 + f * (1.0 / 120.0
                     + f * (1.0 / 720.0 + f * (1.0 / 5040.0 + f * (1.0 / 40320.0 + f * (1.0 / 362880.0)))))))));
    // 2^n: n + 1023 into the exponent field (the higher bits of the shifted sum fall off the top).
    const double scale = std::bit_cast<double>((std::bit_cast<std::uint64_t>(shifted) + 1023u) << 52);
    return static_cast<float>(p * scale);
}

// A soft clipper that is linear at the centre and flat at +-3 (input scaled by the headroom).
[[gnu::always_inline]] inline float saturate(float x, float headroom) noexcept
{
    const float q = std::clamp(x / headroom, -3.0f, 3.0f);
    return headroom * q * (27.0f + q * q) / (27.0f + 9.0f * q * q);
}

// The loop bodies, inlined into each processor family's functions below.
struct ChunkRunsBody
{
    [[gnu::always_inline]] static inline void controls(const float* tides, const float* logCutoff, float lineRate,
                                                       float sampleRate, float gateRate, float* clocks, float* ticks,
                                                       float* perTick, float* noiseStep, float* gateG, int n) noexcept
    {
        // The tide stretches the rest delay of 10 ms up to 100 ms (10^m) and squeezes it down to
        // 5 ms (2^m).
        for (int j = 0; j < n; ++j)
        {
            const float m = tides[j];
            clocks[j] = preciseExp2(static_cast<double>(m) * (m >= 0.0f ? log2of10 : 1.0));
        }
        for (int j = 0; j < n; ++j)
        {
            clocks[j] = stages / (clocks[j] * restDelaySeconds);
            ticks[j] = clocks[j] / lineRate;
            perTick[j] = 1.0f / ticks[j];
        }
        // The gate's corner and what follows from it, with the inline exp2 and tan (within a few
        // units in the last place of the library's).
        const float s = sampleRate;
        for (int j = 0; j < n; ++j)
        {
            const float cutoff = bvx::fastExp2(logCutoff[j] * log2e);
            noiseStep[j] = 1.0f - bvx::fastExp2(-6.2832f * std::min(0.7f * cutoff, 0.4f * s) / s * log2e);
            const float k = bvx::fastTan(pi * std::min(cutoff, 0.45f * gateRate) / gateRate);
            gateG[j] = k / (1.0f + k);
        }
    }

    [[gnu::always_inline]] static inline void hissAndWetGain(const float* filteredNoise, const float* peaks,
                                                             const float* openness, float* hiss, float* wetGain,
                                                             int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const float o = std::clamp(openness[j], 0.0f, 1.0f);
            hiss[j] = filteredNoise[j] * peaks[j] * (0.2f + 0.6f * o * std::sqrt(o)) * 0.9f * 0.012f * 1.05f;
            wetGain[j] = (openness[j] * 0.65f + 0.35f) * 0.5f;
        }
    }

    [[gnu::always_inline]] static inline void lineInputs(const float* const* inputs, const float* hiss,
                                                         float* const* out, int channels, int n) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* const x = inputs[ch];
            float* const v = out[ch];
            for (int j = 0; j < n; ++j)
                v[j] = 2.0f * x[j] + hiss[j];
        }
    }

    [[gnu::always_inline]] static inline void drive(float* const* samples, int channels, float headroom, int n) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            float* const x = samples[ch];
            for (int j = 0; j < n; ++j)
                x[j] = saturate(x[j], headroom);
        }
    }

    [[gnu::always_inline]] static inline void mix(float* const* samples, const float* const* wet, const float* wetGain,
                                                  const float* mixes, const float* gains, int channels, int n) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            float* const out = samples[ch];
            const float* const y = wet[ch];
            for (int j = 0; j < n; ++j)
            {
                const float x = out[j];
                out[j] = gains[j] * (x + mixes[j] * (wetGain[j] * y[j] - x));
            }
        }
    }
};
} // namespace slw::runs

#endif // SOLLWEIR_CHUNK_RUNS_ONCE

HWY_BEFORE_NAMESPACE();
namespace slw::runs::HWY_NAMESPACE
{
void controlsRun(const float* tides, const float* logCutoff, float lineRate, float sampleRate, float gateRate,
                 float* clocks, float* ticks, float* perTick, float* noiseStep, float* gateG, int n)
{
    ChunkRunsBody::controls(tides, logCutoff, lineRate, sampleRate, gateRate, clocks, ticks, perTick, noiseStep, gateG, n);
}

void hissAndWetGainRun(const float* filteredNoise, const float* peaks, const float* openness, float* hiss,
                       float* wetGain, int n)
{
    ChunkRunsBody::hissAndWetGain(filteredNoise, peaks, openness, hiss, wetGain, n);
}

void lineInputsRun(const float* const* inputs, const float* hiss, float* const* out, int channels, int n)
{
    ChunkRunsBody::lineInputs(inputs, hiss, out, channels, n);
}

void driveRun(float* const* samples, int channels, float headroom, int n)
{
    ChunkRunsBody::drive(samples, channels, headroom, n);
}

void mixRun(float* const* samples, const float* const* wet, const float* wetGain, const float* mixes,
            const float* gains, int channels, int n)
{
    ChunkRunsBody::mix(samples, wet, wetGain, mixes, gains, channels, n);
}
} // namespace slw::runs::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace slw::runs
{
HWY_EXPORT(controlsRun);
HWY_EXPORT(hissAndWetGainRun);
HWY_EXPORT(lineInputsRun);
HWY_EXPORT(driveRun);
HWY_EXPORT(mixRun);

void controls(const float* tides, const float* logCutoff, float lineRate, float sampleRate, float gateRate,
              float* clocks, float* ticks, float* perTick, float* noiseStep, float* gateG, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(controlsRun)(tides, logCutoff, lineRate, sampleRate, gateRate, clocks, ticks, perTick, noiseStep,
                                      gateG, n);
}

void hissAndWetGain(const float* filteredNoise, const float* peaks, const float* openness, float* hiss, float* wetGain,
                    int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(hissAndWetGainRun)(filteredNoise, peaks, openness, hiss, wetGain, n);
}

void lineInputs(const float* const* inputs, const float* hiss, float* const* out, int channels, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(lineInputsRun)(inputs, hiss, out, channels, n);
}

void drive(float* const* samples, int channels, float headroom, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(driveRun)(samples, channels, headroom, n);
}

void mix(float* const* samples, const float* const* wet, const float* wetGain, const float* mixes, const float* gains,
         int channels, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH(mixRun)(samples, wet, wetGain, mixes, gains, channels, n);
}
} // namespace slw::runs
#endif
