// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
// Its AVX-512 build gains under 15 % over the AVX2 one, so processors with AVX-512 run the AVX2
// build.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL)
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
#include <cstring>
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

// The vector helpers are all inlined, so the warning about passing 32-byte vectors without AVX is
// only noise here.
#pragma GCC diagnostic ignored "-Wpsabi"

using Floats = float __attribute__((vector_size(32))); // eight float lanes
using Ints = int __attribute__((vector_size(32)));
constexpr int kLanes = 8;

inline __attribute__((always_inline)) Floats loadFloats(const float* p)
{
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline __attribute__((always_inline)) void storeFloats(float* p, Floats v)
{
    std::memcpy(p, &v, sizeof v);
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

// The gains and the on-level ramp over the sub-block, eight samples at a time.
PLN_BUILD_INLINE void PanState::processSamplesBody(float* left, float* right, int count, const PanGains& from,
                                              const PanGains& to, float levelStart, float levelEnd)
{
    const float countFloat = static_cast<float>(count);
    const float leftSpan = to.left - from.left;
    const float rightSpan = to.right - from.right;
    const float keepSpan = to.keep - from.keep;
    const float levelSpan = levelEnd - levelStart;
    int n = 0;
    for (; n + kLanes <= count; n += kLanes)
    {
        const Floats index = __builtin_convertvector(Ints{0, 1, 2, 3, 4, 5, 6, 7} + n, Floats);
        const Floats t = index / countFloat;
        const Floats gL = from.left + leftSpan * t;
        const Floats gR = from.right + rightSpan * t;
        const Floats keep = from.keep + keepSpan * t;
        const Floats w = levelStart + levelSpan * index / countFloat; // levelAt

        const Floats l = loadFloats(left + n);
        const Floats r = loadFloats(right + n);
        const Floats mid = (l + r) * 0.5f;
        const Floats s = keep * (l - r) * 0.5f;
        storeFloats(left + n, l + (gL * mid + s - l) * w); // crossfade
        storeFloats(right + n, r + (gR * mid - s - r) * w);
    }
    for (; n < count; ++n)
    {
        const float t = static_cast<float>(n) / static_cast<float>(count);
        const float gL = from.left + (to.left - from.left) * t;
        const float gR = from.right + (to.right - from.right) * t;
        const float keep = from.keep + (to.keep - from.keep) * t;
        const float w = levelAt(levelStart, levelEnd, n, count);

        const float mid = (left[n] + right[n]) * 0.5f;
        const float s = keep * (left[n] - right[n]) * 0.5f;
        left[n] = crossfade(left[n], gL * mid + s, w);
        right[n] = crossfade(right[n], gR * mid - s, w);
    }
}

} // namespace pln

#endif // PELLONAR_PAN_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
void panProcessSamples(PanState& self, float* left, float* right, int count, const PanGains& from, const PanGains& to, float levelStart, float levelEnd)
{
    self.processSamplesBody(left, right, count, from, to, levelStart, levelEnd);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(panProcessSamples);

void PanState::processSamples(float* left, float* right, int count, const PanGains& from, const PanGains& to, float levelStart, float levelEnd)
{
    HWY_DYNAMIC_DISPATCH(panProcessSamples)(*this, left, right, count, from, to, levelStart, levelEnd);
}
} // namespace pln
#endif
