// The phaser's sweep and cascade are built once per processor family (see VectorBuilds.h): the file is
// compiled again for each; the code inside the guard only once.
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
    const float lowest = std::tan(pi * 20.0f / rate);
    float* channels[2] = { left, right };
    // The sweep does not hang on the signal: a run's coefficients are worked out first, in loops
    // without branches that the compiler vectorises (the inline sine, exp2 and tan), and only the
    // filter itself runs sample by sample.
    constexpr int kRun = 64;
    double phases[kRun];
    float gs[2][kRun], as[2][kRun];
    for (int start = 0; start < numSamples; start += kRun)
    {
        const int n = std::min(kRun, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            phase.advance(rateStep);
            phases[i] = phase.value;
        }
        for (int c = 0; c < 2; ++c)
        {
            const double offset = c == 0 ? 0.0 : 0.25;
            for (int i = 0; i < n; ++i)
            {
                const float cutoff = p[0] * fastExp2(LfoPhase::sineLanes(phases[i], offset) * depth);
                // Below 20 Hz the sweep holds at 20 Hz, above 0.45 of the rate at 0.45 of the rate.
                const float g = bvx::bitSelect(cutoff < 20.0f, lowest, fastTan(pi * std::min(cutoff, highest) / rate));
                gs[c][i] = g;
                as[c][i] = 1.0f / (1.0f + g * (g + damping));
            }
        }
        for (int c = 0; c < 2; ++c)
        {
            float* const samples = channels[c] + start;
            float z1 = s1[c], z2 = s2[c];
            for (int i = 0; i < n; ++i)
            {
                const float g = gs[c][i];
                const float a = as[c][i];
                const float x = samples[i];
                const float band = a * z1 + g * a * (x - z2);
                const float low = z2 + g * band;
                z1 = 2.0f * band - z1;
                z2 = 2.0f * low - z2;
                if (variant <= 0)
                    samples[i] = low;
                else if (variant == 1)
                    samples[i] = band * 1.6f;
                else
                    samples[i] = x - damping * band - low;
            }
            s1[c] = z1;
            s2[c] = z2;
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
    // The drift does not hang on the signal: a run's tunings come first, with the inline sine in a
    // loop the compiler vectorises, then the lines sample by sample.
    constexpr int kRun = 64;
    double phases[kRun];
    float frequencies[kRun];
    for (int start = 0; start < numSamples; start += kRun)
    {
        const int n = std::min(kRun, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            phase.advance(0.3 / sr);
            phases[i] = phase.value;
        }
        for (int i = 0; i < n; ++i)
            frequencies[i] = p[0] * (1.0f + drift * LfoPhase::sineLanes(phases[i]));
        for (int i = 0; i < n; ++i)
        {
            const float frequency = frequencies[i];
            const double delays[2] = { std::clamp(sr / frequency, 2.0, longest), std::clamp(sr / (frequency * 1.012), 2.0, longest) };
            float* channels[2] = { left + start + i, right + start + i };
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
}

void PhaserFx::reset()
{
    phase.reset();
    state = Cascade {};
}

void PhaserFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                       const FxContext&)
{
    for (int start = 0; start < numSamples; start += kMaxRun)
    {
        const int n = std::min(kMaxRun, numSamples - start);
        sweep(n, p);
        runCascade(variant <= 0 ? 4 : (variant == 1 ? 6 : 8), left + start, right + start, n, p[2]);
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
            const float fc = centre * fastExp2(LfoPhase::sineLanes(phases[i], offset) * octaves);
            // Below 40 Hz the corner holds at 40 Hz, above 0.4 of the rate at 0.4 of the rate.
            const float held = bvx::bitSelect(fc < 40.0f, 40.0f, std::min(fc, highest));
            const float t = fastTan(pi * held / rate);
            state.coefficients[c][i] = (t - 1.0f) / (t + 1.0f);
        }
    }
}

} // namespace mqe::units

#endif // LAUVRIN_FILTER_UNITS_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void phaserSweep(units::PhaserFx& phaser, int n, const float* p)
{
    phaser.sweepBody(n, p);
}

// tanh on whole vectors: the formulas of bvx::fastTanh (an odd polynomial below 0.625,
// 1 − 2 / (exp(2|x|) + 1) above, after Cephes), with the polynomials evaluated in Estrin's order,
// pairs of terms side by side, and the exponent rounded without conversions, which shortens the
// wait for the result that the phaser's feedback loop has on every sample. Within a few units in
// the last place, like bvx::fastTanh.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V tanhLanes(D d, V x)
{
    const hn::RebindToSigned<D> di;
    const V magnitude = hn::Abs(x);
    const V a = hn::IfThenElse(hn::Lt(magnitude, hn::Set(d, 10.0f)), magnitude, hn::Set(d, 10.0f));
    const V x2 = hn::Mul(x, x);
    const V x4 = hn::Mul(x2, x2);
    const V low = hn::Sub(hn::Mul(hn::Set(d, 1.33314422036e-1f), x2), hn::Set(d, 3.33332819422e-1f));
    const V middle = hn::Sub(hn::Mul(hn::Set(d, 2.06390887954e-2f), x2), hn::Set(d, 5.37397155531e-2f));
    const V high = hn::Mul(hn::Set(d, -5.70498872745e-3f), hn::Mul(x4, x4));
    const V odd = hn::Add(hn::Add(low, hn::Mul(x4, middle)), high);
    const V small = hn::Add(hn::Mul(hn::Mul(odd, x2), x), x);

    // y = k ln 2 + r with k the nearest whole number to y / ln 2, rounded by adding and taking
    // away 1.5 × 2^23 (quicker than two conversions); the low bits of the sum hold k.
    // 2a / ln 2 is taken as a × (2 / ln 2), the same rounding of the same product, without waiting
    // for 2a.
    const V y = hn::Add(a, a);
    const V shifter = hn::Set(d, 12582912.0f);
    const V rounded = hn::Add(hn::Mul(a, hn::Set(d, 2.0f * 1.44269504088896341f)), shifter);
    const V k = hn::Sub(rounded, shifter);
    const auto n = hn::Sub(hn::BitCast(di, rounded), hn::BitCast(di, shifter));
    const V r = hn::Sub(hn::Sub(y, hn::Mul(k, hn::Set(d, 0.693359375f))), hn::Mul(k, hn::Set(d, -2.12194440e-4f)));
    const V r2 = hn::Mul(r, r);
    const V r4 = hn::Mul(r2, r2);
    const V q0 = hn::Add(hn::Mul(hn::Set(d, 1.6666665459e-1f), r), hn::Set(d, 5.0000001201e-1f));
    const V q1 = hn::Add(hn::Mul(hn::Set(d, 8.3334519073e-3f), r), hn::Set(d, 4.1665795894e-2f));
    const V q2 = hn::Add(hn::Mul(hn::Set(d, 1.9875691500e-4f), r), hn::Set(d, 1.3981999507e-3f));
    const V q = hn::Add(hn::Add(q0, hn::Mul(r2, q1)), hn::Mul(r4, q2));
    const V p = hn::Add(hn::Add(hn::Mul(q, r2), r), hn::Set(d, 1.0f));
    const V e = hn::BitCast(d, hn::Add(hn::BitCast(di, p), hn::ShiftLeft<23>(n)));
    const V one = hn::Set(d, 1.0f);
    const V large = hn::CopySign(hn::Div(hn::Sub(e, one), hn::Add(e, one)), x); // 1 − 2 / (e + 1)
    return hn::IfThenElse(hn::Lt(a, hn::Set(d, 0.625f)), small, large);
}

// The cascade runs both sides in the lanes of one vector (left in lane 0, right in lane 1): each
// operation of the per-sample loop then serves both. A build with one lane runs them in turn.
template <int Stages>
HWY_INLINE void cascadeLanes(units::PhaserFx::Cascade& state, float* left, float* right, int n, float feedback)
{
    const hn::CappedTag<float, 4> d;
    using V = hn::Vec<decltype(d)>;
    constexpr int kRun = units::PhaserFx::kMaxRun;
    constexpr std::size_t kStages = Stages;
    HWY_ALIGN float coefficients[kRun][4] = {}, inputs[kRun][4] = {}, outputs[kRun][4] = {};
    for (int i = 0; i < n; ++i)
    {
        coefficients[i][0] = state.coefficients[0][i];
        coefficients[i][1] = state.coefficients[1][i];
        inputs[i][0] = left[i];
        inputs[i][1] = right[i];
    }
    const int width = static_cast<int>(hn::Lanes(d));
    for (int first = 0; first < 2; first += width)
    {
        HWY_ALIGN float lanes[4] = {};
        V stage[kStages];
        for (int s = 0; s < Stages; ++s)
        {
            lanes[0] = state.stages[first][s];
            lanes[1] = state.stages[1][s];
            stage[s] = hn::Load(d, lanes);
        }
        lanes[0] = state.last[first];
        lanes[1] = state.last[1];
        V last = hn::Load(d, lanes);
        const V fb = hn::Set(d, feedback);
        const V gain = hn::Set(d, 0.65f);
        for (int i = 0; i < n; ++i)
        {
            const V a = hn::LoadU(d, coefficients[i] + first);
            const V x = hn::LoadU(d, inputs[i] + first);
            // The all-passes are linear: stage s gives a^(s+1) × input plus what its states give
            // for no input. That share does not wait for the tanh, so only one multiply and add
            // stand between the tanh and the cascade's output.
            V still[kStages];
            V carried = hn::Zero(d);
            for (int s = 0; s < Stages; ++s)
            {
                carried = hn::Add(hn::Mul(a, carried), stage[s]);
                still[s] = carried;
            }
            const V input = tanhLanes(d, hn::Add(hn::Mul(last, fb), x));
            V in = input, power = a;
            for (int s = 0; s < Stages; ++s)
            {
                const V y = hn::Add(hn::Mul(power, input), still[s]);
                stage[s] = hn::Sub(in, hn::Mul(a, y));
                in = y;
                power = hn::Mul(power, a);
            }
            last = in;
            hn::StoreU(hn::Mul(hn::Add(x, in), gain), d, outputs[i] + first);
        }
        for (int s = 0; s < Stages; ++s)
        {
            hn::Store(stage[s], d, lanes);
            state.stages[first][s] = lanes[0];
            if (width > 1)
                state.stages[1][s] = lanes[1];
        }
        hn::Store(last, d, lanes);
        state.last[first] = lanes[0];
        if (width > 1)
            state.last[1] = lanes[1];
    }
    for (int i = 0; i < n; ++i)
    {
        left[i] = outputs[i][0];
        right[i] = outputs[i][1];
    }
}

void phaserCascade(units::PhaserFx::Cascade& state, int stageCount, float* left, float* right, int n, float feedback)
{
    if (stageCount == 4)
        cascadeLanes<4>(state, left, right, n, feedback);
    else if (stageCount == 6)
        cascadeLanes<6>(state, left, right, n, feedback);
    else
        cascadeLanes<8>(state, left, right, n, feedback);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(phaserSweep);
HWY_EXPORT(phaserCascade);

void units::PhaserFx::sweep(int n, const float* p) noexcept
{
    HWY_DYNAMIC_DISPATCH(phaserSweep)(*this, n, p);
}

void units::PhaserFx::runCascade(int stageCount, float* left, float* right, int n, float feedback) noexcept
{
    HWY_DYNAMIC_DISPATCH(phaserCascade)(state, stageCount, left, right, n, feedback);
}
} // namespace mqe
#endif
