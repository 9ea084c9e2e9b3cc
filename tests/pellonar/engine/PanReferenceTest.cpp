/*
 * Renders the same audio through PanState and through a direct, unoptimised pan, and requires
 * identical positions and nearly identical samples. Each call of the plain version finds a target
 * from song position, drift and kick, glides towards it, and ramps the gains from the old position
 * to the new one. Position, held random values and the asleep flag carry over between calls, so
 * both modules must get the same calls in the same order.
 */
#include "ReferenceRendering.h"

#include "SyncedLengths.h"
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/PanModule.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

// The pan module as first written: every per-call value from the library on every call and the
// gains ramped sample by sample. The module must reproduce it to float rounding.
namespace pln::pan_reference
{

struct ReferencePan : ModuleHead
{
    // A random step can be negative before the song start (a phase of -0.1 gives step -1), so the
    // marker for no step is the lowest 64-bit value.
    static constexpr std::int64_t kNoIndex = std::numeric_limits<std::int64_t>::min();

    float position = 0.0f;
    float drift = 0.0f;
    std::int64_t driftIndex = -1; // none
    float randomValue = 0.0f;
    std::int64_t randomStep = kNoIndex;

    void prepare(double rate)
    {
        sampleRate = rate;
        reset();
    }

    // Leaves the module asleep, so the next audible call starts on its target and not at the
    // centre.
    void reset()
    {
        clearRunningState();
        asleep = true;
    }

    void clearRunningState()
    {
        position = 0.0f;
        display = 0.0f;
        drift = 0.0f;
        driftIndex = -1;
        randomValue = 0.0f;
        randomStep = kNoIndex;
    }

    // Limits a control to 0..1. The comparison is false for NaN, so that becomes 0 as well.
    static float unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

    static PanGains gains(float position)
    {
        // The angle and its cosine and sine stay in double until the final cast, so a gain is
        // rounded to float just once.
        const double theta = (static_cast<double>(position) + 1.0) * std::numbers::pi / 4.0;
        return {static_cast<float>(1.4142135 * std::cos(theta)), static_cast<float>(1.4142135 * std::sin(theta)),
                1.0f - std::abs(position)};
    }

    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment, float levelStart,
             float levelEnd)
    {
        constexpr double kGlideSeconds[3] = {0.01, 0.012, 0.04};
        // Returns before the sample loop, so an off call leaves the audio as it was.
        if (levelsOff(levelStart, levelEnd))
        {
            if (fallAsleep())
                clearRunningState();
            return;
        }
        // Has to be read before the flag is cleared, or a waking module would glide from the
        // cleared position 0.
        const bool wasAsleep = asleep;
        asleep = false;

        const auto seed = static_cast<std::uint32_t>(moment.seed);
        const int shape = std::clamp(settings.panShape, 0, 2);
        const double bars = reference::kRateBars[std::clamp(settings.panRate, 0, 7)];
        const double phase = barCycles(moment.ppq, moment.barQuarters, bars);
        const double f = phase - std::floor(phase);

        double v = 0.0;
        if (shape == 0 || shape == 1)
        {
            // Equals -cos(2 pi f): -1 at the start of a cycle and 1 half way.
            const double sine = 2.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * f)) - 1.0;
            v = shape == 0 ? sine : (sine >= 0.0 ? 1.0 : -1.0);
        }
        else
        {
            const auto step = static_cast<std::int64_t>(std::floor(4.0 * phase));
            // Held values are keyed by the step alone, so a changed seed is not heard until the
            // next step.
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
        // The hash picks the side and the kick level its strength. With a kick of 0.5 to the right
        // and a shape at -1, the target is 0.5 + 0.5 * -1 = 0, the centre.
        const double side = hash01(seed, 0x9B, moment.eventIndex) < 0.5 ? -kick : kick;
        const double target =
            std::clamp((side + (1.0 - kick) * (k * drift + (1.0 - k) * v)) * unit(settings.panWidth), -1.0, 1.0);

        // On waking the old position is the target itself, so the glide has no distance to cover
        // and both ends of the gain ramp are equal.
        const float oldPosition = wasAsleep ? static_cast<float>(target) : position;
        // The share depends on the sample count, so the glide takes the same time however the
        // audio is cut into calls.
        const double smoothing = poleSeconds(kGlideSeconds[shape], sampleRate, count);
        position = static_cast<float>(oldPosition + (target - oldPosition) * smoothing);
        display = position;

        const PanGains from = gains(oldPosition);
        const PanGains to = gains(position);
        for (int n = 0; n < count; ++n)
        {
            // Runs from 0 to (count - 1) / count, so the end gains are first reached at the next
            // call's first sample. A count of 0 skips the loop and never divides.
            const float t = static_cast<float>(n) / static_cast<float>(count);
            const float gL = from.left + (to.left - from.left) * t;
            const float gR = from.right + (to.right - from.right) * t;
            const float keep = from.keep + (to.keep - from.keep) * t;
            const float w = levelAt(levelStart, levelEnd, n, count);

            // Mid and side are both taken before either channel is written, since the output
            // replaces the input.
            const float mid = (left[n] + right[n]) * 0.5f;
            const float s = keep * (left[n] - right[n]) * 0.5f;
            left[n] = crossfade(left[n], gL * mid + s, w);
            right[n] = crossfade(right[n], gR * mid - s, w);
        }
    }
};

} // namespace pln::pan_reference

// Every shape, rate and width with kaputt, kicks on changing events, fades in and out and
// sub-blocks of every length from 0 to 70: the module renders what the plain code renders.
TEST(PanReference, MatchesThePlainRenderingForEveryShapeAndSubBlockLength)
{
    constexpr double rate = 48000.0;
    // Shape 3 lies outside the choices and must render as the random shape in both modules.
    for (int shape = 0; shape <= 3; ++shape)
    {
        const pln::reference::Stereo input = pln::reference::noiseAndSine(48000, rate, 0.4f, 0.4f, 61u + shape);
        auto module = std::make_unique<pln::PanState>();
        module->prepare(rate);
        auto reference = std::make_unique<pln::pan_reference::ReferencePan>();
        reference->prepare(rate);

        pln::Settings settings;
        settings.panShape = shape;
        pln::Moment moment;
        moment.seed = 4321 + shape;
        moment.barQuarters = 4.0;
        std::uint32_t random = 777u + static_cast<std::uint32_t>(shape);
        const auto next = [&random](std::uint32_t range) {
            random = random * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so the lowest eight are
            // dropped before the remainder is taken.
            return (random >> 8) % range;
        };

        pln::reference::Stereo fast = input, slow = input;
        float level = 0.0f;
        int calls = 0;
        for (int start = 0; start < input.size(); ++calls)
        {
            // Lengths run from 0 to 70 and are cut at the end. An empty call leaves start where it
            // is but still counts, so settings and fades move on.
            const int count = std::min(static_cast<int>(next(71)), input.size() - start);
            if (calls % 40 == 0)
            {
                settings.panRate = static_cast<int>(next(8));
                settings.panWidth = static_cast<float>(next(5)) * 0.25f;
                moment.kaputt = static_cast<float>(next(3)) * 0.5f;
                moment.kickLevel = next(3) == 0 ? static_cast<float>(next(10)) / 9.0f : 0.0f;
                moment.eventIndex = static_cast<int>(next(1000));
            }
            // Fifty calls each of fading in, holding, fading out and holding at zero. A fade takes
            // about 20 calls, so the last stretch puts both modules to sleep and the next fade
            // wakes them.
            const int phase = (calls / 50) % 4;
            const float nextLevel = phase == 0 ? std::min(1.0f, level + 0.05f)
                                    : phase == 2 ? std::max(0.0f, level - 0.05f)
                                    : level;
            module->run(settings, fast.left.data() + start, fast.right.data() + start, count, moment, level, nextLevel);
            reference->run(settings, slow.left.data() + start, slow.right.data() + start, count, moment, level,
                           nextLevel);
            // The position must match bit for bit, because an error there would carry into every
            // later call; only the samples have a tolerance.
            ASSERT_EQ(module->display, reference->display) << "shape " << shape << " call " << calls;
            level = nextLevel;
            // One second of audio covers 16 quarter notes, four bars of 4/4.
            moment.ppq += count / rate * 2.0 * 8.0; // a fast song, so the shapes move within the second
            start += count;
        }

        ASSERT_TRUE(pln::reference::allFinite(fast));
        // Without this, two modules that both left the input alone would agree and pass.
        EXPECT_GT(pln::reference::maxDifference(fast, input), 0.05f) << "shape " << shape; // the pan did move
        const float difference = pln::reference::maxDifference(fast, slow);
        EXPECT_LT(difference, 1e-6f) << "shape " << shape;
        std::printf("pan shape %d (%d calls): max difference %.3g\n", shape, calls, difference);
    }
}
