// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
// Its AVX-512 build runs about 30 % faster than the AVX2 one; its SSE4 build ran no faster than the
// one-lane build, which the compiler vectorises well enough here, so processors without AVX2 run
// that.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/PanModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "PanModule.h"
#include "lanes/Targets.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef PELLONAR_PAN_MODULE_ONCE
#define PELLONAR_PAN_MODULE_ONCE

namespace pln
{

namespace
{
constexpr int kSine = 0;
constexpr int kSquare = 1;

// Glide time constant of the position per shape: the square and random steps glide a little
// slower than the sine so their jumps do not click.
constexpr double kGlideSeconds[3] = {0.01, 0.012, 0.04};

float unit(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}
} // namespace

PanGains panGains(float position)
{
    const double theta = (static_cast<double>(position) + 1.0) * std::numbers::pi / 4.0;
    return {static_cast<float>(1.4142135 * std::cos(theta)), static_cast<float>(1.4142135 * std::sin(theta)),
            1.0f - std::abs(position)};
}

void PanState::prepare(double rate)
{
    sampleRate = rate;
    glideCount = -1; // depends on the rate
    reset();
}

void PanState::reset()
{
    clearRunningState();
    asleep = true;
}

void PanState::clearRunningState()
{
    position = 0.0f;
    display = 0.0f;
    drift = 0.0f;
    driftIndex = kNoDrift;
    randomValue = 0.0f;
    randomStep = kNoIndex;
}

void PanState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                   float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    const bool wasAsleep = asleep;
    asleep = false;

    const auto seed = static_cast<std::uint32_t>(moment.seed);
    const int shape = std::clamp(settings.panShape, 0, 2);
    const double bars = law::kRateBars[std::clamp(settings.panRate, 0, 7)];
    const double phase = barCycles(moment.ppq, moment.barQuarters, bars);
    const double f = phase - std::floor(phase);

    double v = 0.0;
    if (shape == kSine || shape == kSquare)
    {
        const double sine = 2.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * f)) - 1.0;
        v = shape == kSine ? sine : (sine >= 0.0 ? 1.0 : -1.0);
    }
    else
    {
        const auto step = static_cast<std::int64_t>(std::floor(4.0 * phase)); // four steps per cycle
        if (step != randomStep)
        {
            randomStep = step;
            randomValue = static_cast<float>(2.0 * hash01(seed, 0x9C, step) - 1.0);
        }
        v = randomValue;
    }

    const auto eighth = static_cast<std::int64_t>(std::floor(2.0 * moment.ppq));
    if (eighth != driftIndex)
    {
        driftIndex = eighth;
        drift = static_cast<float>(2.0 * hash01(seed, 0x9A, eighth) - 1.0);
    }

    const double kick = unit(moment.kickLevel);
    const double k = unit(moment.kaputt);
    const double side = hash01(seed, 0x9B, moment.eventIndex) < 0.5 ? -kick : kick;
    const double target =
        std::clamp((side + (1.0 - kick) * (k * drift + (1.0 - k) * v)) * unit(settings.panWidth), -1.0, 1.0);

    const float oldPosition = wasAsleep ? static_cast<float>(target) : position;
    if (count != glideCount || shape != glideShape)
    {
        glideCount = count;
        glideShape = shape;
        glide = poleSeconds(kGlideSeconds[shape], sampleRate, count);
    }
    position = static_cast<float>(oldPosition + (target - oldPosition) * glide);
    display = position;

    // The old position is usually the one whose gains the last call computed.
    const PanGains from = gainsAt(oldPosition);
    const PanGains to = gainsAt(position);
    processSamples(left, right, count, from, to, levelStart, levelEnd);
}

PanGains PanState::gainsAt(float at)
{
    if (!(at == gainsOf)) // also a NaN position, which is never kept
    {
        gainsOf = at;
        gains = panGains(at);
    }
    return gains;
}

} // namespace pln

#endif // PELLONAR_PAN_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The gains and the on-level ramp over a call, each moving linearly from its value at the call's
// start to the one at its end: the start value and the span, set once (the samples may lie
// anywhere, so they are not read from the gains inside the loop).
struct PanRamps
{
    float left, leftSpan, right, rightSpan, keep, keepSpan, level, levelSpan, count;
};

// Sample n and the ones after it in the lanes of D.
template <class D>
HWY_INLINE void panSamples(D d, float* left, float* right, int n, const PanRamps& ramp)
{
    using V = hn::Vec<D>;
    const V index = hn::ConvertTo(d, hn::Iota(hn::RebindToSigned<D>(), n));
    const V count = hn::Set(d, ramp.count);
    const V t = index / count;
    const V gL = hn::Set(d, ramp.left) + hn::Set(d, ramp.leftSpan) * t;
    const V gR = hn::Set(d, ramp.right) + hn::Set(d, ramp.rightSpan) * t;
    const V keep = hn::Set(d, ramp.keep) + hn::Set(d, ramp.keepSpan) * t;
    const V w = hn::Set(d, ramp.level) + hn::Set(d, ramp.levelSpan) * index / count; // levelAt

    const V half = hn::Set(d, 0.5f);
    const V l = hn::LoadU(d, left + n);
    const V r = hn::LoadU(d, right + n);
    const V mid = (l + r) * half;
    const V s = keep * (l - r) * half;
    hn::StoreU(l + (gL * mid + s - l) * w, d, left + n); // crossfade
    hn::StoreU(r + (gR * mid - s - r) * w, d, right + n);
}

void panProcessSamples(float* left, float* right, int count, const PanGains& from, const PanGains& to,
                       float levelStart, float levelEnd)
{
    const PanRamps ramp{from.left,  to.left - from.left, from.right, to.right - from.right,       from.keep,
                        to.keep - from.keep, levelStart, levelEnd - levelStart, static_cast<float>(count)};
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    int n = 0;
    for (; n + lanes <= count; n += lanes)
        panSamples(d, left, right, n, ramp);
    const hn::CappedTag<float, 1> one;
    for (; n < count; ++n)
        panSamples(one, left, right, n, ramp);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(panProcessSamples);

void PanState::processSamples(float* left, float* right, int count, const PanGains& from, const PanGains& to,
                              float levelStart, float levelEnd)
{
    HWY_DYNAMIC_DISPATCH(panProcessSamples)(left, right, count, from, to, levelStart, levelEnd);
}
} // namespace pln
#endif
