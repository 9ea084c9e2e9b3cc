// The ring modulator's loops are built once per processor family (see VectorBuilds.h): the file is
// compiled again for each; the code inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lauvrin/engine/MovementUnits.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/MovementUnits.h"
#include "lauvrin/engine/VectorBuilds.h"

#include "lauvrin/engine/NoteLengths.h"
#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>

#ifndef LAUVRIN_MOVEMENT_UNITS_ONCE
#define LAUVRIN_MOVEMENT_UNITS_ONCE

namespace mqe::units
{
void RingmodFx::reset()
{
    carrier.reset();
    drift.reset();
}

void RingmodFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                        const FxContext&)
{
    for (int start = 0; start < numSamples; start += kMaxRun)
        run(left + start, right + start, std::min(kMaxRun, numSamples - start), p, variant);
}

MQE_BUILD_INLINE void RingmodFx::runBody(float* left, float* right, int n, const float* p, int variant) noexcept
{
    // Only the two phases themselves are worked out sample after sample; the carrier's sines and
    // the mix run as whole-run loops the compiler vectorises.
    // The carrier's phase sums every step for as long as the unit plays, so a rounding error that
    // repeats with the drift's cycle adds up hour after hour: its steps are worked out in double,
    // from the drift's sine by the library's own single-precision call.
    const float mix = p[1];
    const double driftStep = 0.21 / sr;
    const double depth = static_cast<double>(p[2]) * 0.3;
    const double frequency = p[0];
    double phases[kMaxRun], steps[kMaxRun];
    for (int i = 0; i < n; ++i)
    {
        drift.advance(driftStep);
        steps[i] = LfoPhase::sine(drift.value);
    }
    for (int i = 0; i < n; ++i)
        steps[i] = (depth * steps[i] + 1.0) * frequency / sr;
    for (int i = 0; i < n; ++i)
    {
        carrier.advance(steps[i]);
        phases[i] = carrier.value;
    }
    float carriers[2][kMaxRun];
    const double offset = p[3];
    for (int i = 0; i < n; ++i)
    {
        carriers[0][i] = LfoPhase::sineLanes(phases[i]);
        carriers[1][i] = LfoPhase::sineLanes(phases[i], offset);
    }
    if (variant == 1)
        for (auto& side : carriers)
            for (int i = 0; i < n; ++i)
                side[i] = bvx::fastTanh(5.0f * side[i]);
    for (int i = 0; i < n; ++i)
    {
        left[i] += (carriers[0][i] * left[i] - left[i]) * mix;
        right[i] += (carriers[1][i] * right[i] - right[i]) * mix;
    }
}

void ModFx::allocate() { lines.allocate(static_cast<int>(std::floor(sr * 0.06)) + 4); }

void ModFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    const float perMs = static_cast<float>(0.001 * sr);
    const float feedback = p[3];
    // The sweep does not hang on the signal: a run's read delays come first, with the inline sine
    // in a loop the compiler vectorises, then the line sample by sample.
    constexpr int kRun = 64;
    double phases[kRun];
    float delays[2][kRun];
    for (int start = 0; start < numSamples; start += kRun)
    {
        const int n = std::min(kRun, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            phase.advance(p[2] / sr);
            phases[i] = phase.value;
        }
        for (int c = 0; c < 2; ++c)
        {
            const double offset = c == 0 ? 0.0 : 0.25;
            for (int i = 0; i < n; ++i)
            {
                const float sweep = LfoPhase::sineLanes(phases[i], offset) * 0.5f + 0.5f;
                delays[c][i] = (sweep * p[1] + p[0]) * perMs + 1.0f;
            }
        }
        for (int i = 0; i < n; ++i)
        {
            float* channels[2] = { left + start + i, right + start + i };
            for (int c = 0; c < 2; ++c)
            {
                const float x = *channels[c];
                const float y = lines.read(c, delays[c][i]);
                lines.write(c, bvx::fastTanh(y * feedback + x));
                *channels[c] = (y + x) * 0.7f;
            }
            lines.advance();
        }
    }
}

void TremoloFx::reset() { phase.reset(); }

void TremoloFx::process(float* left, float* right, int numSamples, const float* p, const float* u, int variant,
                        const FxContext& context)
{
    double rate = p[0] / sr;
    if (variant == 1)
    {
        const double division = notes::tremoloDivision(u[0]); // beats per cycle
        rate = 1.0 / (beatSamples(sr, context.bpm) * division);
        if (context.playing && std::isfinite(context.ppq))
            phase.value = fractionalPart(context.ppq / division); // locked to the song
    }
    const float hardness = p[2] * 8.0f + 1.0f;
    const float norm = bvx::fastTanh(hardness);
    const float depth = p[1];
    const double spread = p[3] * 0.5;
    // A run's phases first, then the gains with the inline sine in a loop the compiler vectorises.
    constexpr int kRun = 64;
    double phases[kRun];
    for (int start = 0; start < numSamples; start += kRun)
    {
        const int n = std::min(kRun, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            phase.advance(rate);
            phases[i] = phase.value;
        }
        float* const l = left + start;
        float* const r = right + start;
        for (int i = 0; i < n; ++i)
        {
            const float shapeLeft = bvx::fastTanh(LfoPhase::sineLanes(phases[i]) * hardness);
            const float shapeRight = bvx::fastTanh(LfoPhase::sineLanes(phases[i], spread) * hardness);
            l[i] *= 1.0f - depth * (0.5f - 0.5f * shapeLeft / norm);
            r[i] *= 1.0f - depth * (0.5f - 0.5f * shapeRight / norm);
        }
    }
}

void TapeFx::allocate() { lines.allocate(static_cast<int>(std::floor(sr * 0.03)) + 4); }

void TapeFx::reset()
{
    lines.reset();
    wow.reset();
    flutter.reset();
    tone[0].reset();
    tone[1].reset();
}

void TapeFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    for (int start = 0; start < numSamples; start += kMaxRun)
        run(left + start, right + start, std::min(kMaxRun, numSamples - start), p);
}

MQE_BUILD_INLINE void TapeFx::runBody(float* left, float* right, int n, const float* p) noexcept
{
    const float perMs = static_cast<float>(0.001 * sr);
    const float gain = p[2] > -100.0f ? std::pow(10.0f, p[2] / 20.0f) : 0.0f;
    const float norm = bvx::fastTanh(gain);
    const float inverseNorm = norm > 0.0f ? 1.0f / norm : 0.0f;
    const float toneStep = OnePole::step(p[3], sr);
    const float head = 6.0f * perMs;
    // The wobble does not hang on the signal: its sines and the read delays of the run come first,
    // in a loop that vectorises.
    double wowPhases[kMaxRun], flutterPhases[kMaxRun];
    for (int i = 0; i < n; ++i)
    {
        wow.advance(0.7 / sr);
        flutter.advance(7.3 / sr);
        wowPhases[i] = wow.value;
        flutterPhases[i] = flutter.value;
    }
    float delays[2][kMaxRun];
    for (int i = 0; i < n; ++i)
    {
        const float u = LfoPhase::sineLanes(wowPhases[i]);
        const float v = LfoPhase::sineLanes(flutterPhases[i]);
        const float wobble = p[1] * perMs * (v * 0.5f + 0.5f) + p[0] * perMs * (u * 0.5f + 0.5f);
        delays[0][i] = wobble + head;
        delays[1][i] = wobble * 0.92f + head;
    }
    float* const channels[2] = { left, right };
    // Every read lies further back than the run and less than a ring away: the run's writes can
    // then come first, and the saturation of all its reads in one vectorised loop.
    const float longest = p[0] * perMs + p[1] * perMs + head;
    if (head > kMaxRun + 2.0f && longest + kMaxRun + 4.0f < static_cast<float>(lines.length()))
    {
        const int first = lines.writePosition;
        for (int i = 0; i < n; ++i)
        {
            lines.write(0, left[i]);
            lines.write(1, right[i]);
            lines.advance();
        }
        for (int c = 0; c < 2; ++c)
        {
            float heard[kMaxRun];
            for (int i = 0, at = first; i < n; ++i, at = lines.line[c].next(at))
                heard[i] = lines.line[c].read(at, delays[c][i]);
            for (int i = 0; i < n; ++i)
                heard[i] = bvx::fastTanh(heard[i] * gain) * inverseNorm;
            for (int i = 0; i < n; ++i)
                channels[c][i] = tone[c].process(heard[i], toneStep);
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            lines.write(c, channels[c][i]);
            const float y = bvx::fastTanh(lines.read(c, delays[c][i]) * gain) * inverseNorm;
            channels[c][i] = tone[c].process(y, toneStep);
        }
        lines.advance();
    }
}
} // namespace mqe::units

#endif // LAUVRIN_MOVEMENT_UNITS_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
void ringmodRun(units::RingmodFx& unit, float* left, float* right, int n, const float* p, int variant)
{
    unit.runBody(left, right, n, p, variant);
}

void tapeRun(units::TapeFx& unit, float* left, float* right, int n, const float* p)
{
    unit.runBody(left, right, n, p);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(ringmodRun);
HWY_EXPORT(tapeRun);

void units::RingmodFx::run(float* left, float* right, int n, const float* p, int variant) noexcept
{
    HWY_DYNAMIC_DISPATCH(ringmodRun)(*this, left, right, n, p, variant);
}

void units::TapeFx::run(float* left, float* right, int n, const float* p) noexcept
{
    HWY_DYNAMIC_DISPATCH(tapeRun)(*this, left, right, n, p);
}
} // namespace mqe
#endif
