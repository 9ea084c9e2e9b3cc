// The phaser's sweep is built once per processor family (see VectorBuilds.h): the file is compiled
// again for each; the parts inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lauvrin/engine/FilterUnits.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/FilterUnits.h"
#include "lauvrin/engine/VectorBuilds.h"

#include "lauvrin/engine/FastMath.h"
#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef LAUVRIN_FILTER_UNITS_ONCE
#define LAUVRIN_FILTER_UNITS_ONCE

namespace mqe::units
{
namespace
{
constexpr float pi = std::numbers::pi_v<float>;
}

void FilterFx::reset()
{
    phase.reset();
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
}

void FilterFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                       const FxContext&)
{
    const float damping = 1.0f / p[1];
    const double rateStep = p[2] / sr;
    const float depth = p[3];
    const float rate = static_cast<float>(sr);
    const float highest = 0.45f * rate;
    float* channels[2] = { left, right };
    for (int i = 0; i < numSamples; ++i)
    {
        phase.advance(rateStep);
        for (int c = 0; c < 2; ++c)
        {
            const float cutoff = p[0] * std::exp2(LfoPhase::sine(phase.value, c == 0 ? 0.0 : 0.25) * depth);
            // Below 20 Hz the sweep holds at 20 Hz, above 0.45 of the rate at 0.45 of the rate.
            const float g = cutoff < 20.0f ? std::tan(pi * 20.0f / rate) : std::tan(pi * std::min(cutoff, highest) / rate);
            const float a = 1.0f / (1.0f + g * (g + damping));
            const float x = channels[c][i];
            const float band = a * s1[c] + g * a * (x - s2[c]);
            const float low = s2[c] + g * band;
            s1[c] = 2.0f * band - s1[c];
            s2[c] = 2.0f * low - s2[c];
            if (variant <= 0)
                channels[c][i] = low;
            else if (variant == 1)
                channels[c][i] = band * 1.6f;
            else
                channels[c][i] = x - damping * band - low;
        }
    }
}

void CombFx::allocate() { lines.allocate(static_cast<int>(std::floor(sr / 50.0)) + 8); }

void CombFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                     const FxContext&)
{
    if (! prepared)
        return;
    const float feedback = variant == 1 ? -p[1] : p[1];
    const float mix = p[2];
    const float wetGain = (1.0f - std::abs(p[1])) * 1.6f;
    const float drift = p[3] * 0.03f;
    const double longest = lines.length() - 4.0;
    for (int i = 0; i < numSamples; ++i)
    {
        phase.advance(0.3 / sr);
        const float frequency = p[0] * (1.0f + drift * LfoPhase::sine(phase.value));
        const double delays[2] = { std::clamp(sr / frequency, 2.0, longest), std::clamp(sr / (frequency * 1.012), 2.0, longest) };
        float* channels[2] = { left + i, right + i };
        for (int c = 0; c < 2; ++c)
        {
            const float x = *channels[c];
            const float y = lines.read(c, delays[c]) * feedback + x;
            lines.write(c, bvx::fastTanh(y)); // the loop saturates, the output does not
            *channels[c] = x * (1.0f - mix) + y * wetGain * mix;
        }
        lines.advance();
    }
}

void PhaserFx::reset()
{
    phase.reset();
    for (auto& channel : stages)
        std::fill(std::begin(channel), std::end(channel), 0.0f);
    last[0] = last[1] = 0.0f;
}

void PhaserFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                       const FxContext&)
{
    for (int start = 0; start < numSamples; start += kMaxRun)
    {
        const int n = std::min(kMaxRun, numSamples - start);
        sweep(n, p);
        float* const channels[2] = { left + start, right + start };
        if (variant <= 0)
            cascade<4>(channels, n, p[2]);
        else if (variant == 1)
            cascade<6>(channels, n, p[2]);
        else
            cascade<8>(channels, n, p[2]);
    }
}

MQE_BUILD_INLINE void PhaserFx::sweepBody(int n, const float* p) noexcept
{
    // The sweep does not hang on the signal, so a whole run's coefficients are worked out first, in
    // loops without branches that the compiler vectorises; only the cascade itself runs sample by
    // sample.
    double phases[kMaxRun];
    const double step = p[0] / sr;
    for (int i = 0; i < n; ++i)
    {
        phase.advance(step);
        phases[i] = phase.value;
    }
    const float octaves = p[1] * 2.0f;
    const float centre = p[3];
    const float rate = static_cast<float>(sr);
    const float highest = 0.4f * rate;
    for (int c = 0; c < 2; ++c)
    {
        const double offset = c == 0 ? 0.0 : 0.25; // the right side a quarter cycle ahead
        for (int i = 0; i < n; ++i)
        {
            const float fc = centre * fastExp2(LfoPhase::sine(phases[i], offset) * octaves);
            // Below 40 Hz the corner holds at 40 Hz, above 0.4 of the rate at 0.4 of the rate.
            const float held = bvx::bitSelect(fc < 40.0f, 40.0f, std::min(fc, highest));
            const float t = fastTan(pi * held / rate);
            coefficients[c][i] = (t - 1.0f) / (t + 1.0f);
        }
    }
}

template <int Stages>
void PhaserFx::cascade(float* const* channels, int n, float feedback) noexcept
{
    // Both sides in one loop: their chains of all-passes are independent, so they run side by side.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float a = coefficients[c][i];
            const float x = channels[c][i];
            float in = bvx::fastTanh(last[c] * feedback + x);
            for (int s = 0; s < Stages; ++s)
            {
                const float y = a * in + stages[c][s];
                stages[c][s] = in - a * y;
                in = y;
            }
            last[c] = in;
            channels[c][i] = (x + in) * 0.65f;
        }
}
} // namespace mqe::units

#endif // LAUVRIN_FILTER_UNITS_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
void phaserSweep(units::PhaserFx& phaser, int n, const float* p)
{
    phaser.sweepBody(n, p);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(phaserSweep);

void units::PhaserFx::sweep(int n, const float* p) noexcept
{
    HWY_DYNAMIC_DISPATCH(phaserSweep)(*this, n, p);
}
} // namespace mqe
#endif
