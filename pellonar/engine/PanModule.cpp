#include "PanModule.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    driftIndex = kNoIndex;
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
    const double smoothing = poleSeconds(kGlideSeconds[shape], sampleRate, count);
    position = static_cast<float>(oldPosition + (target - oldPosition) * smoothing);
    display = position;

    const PanGains from = panGains(oldPosition);
    const PanGains to = panGains(position);
    for (int n = 0; n < count; ++n)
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
