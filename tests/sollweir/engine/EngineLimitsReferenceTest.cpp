// The engine against its plain transcription (EngineReference.h) where two of its limits decide
// the samples, which the general comparison never reaches:
// - the low-pass gate held wide open, so that its corner stands at its limit: 0.45 of the rate
//   below 33.3 kHz (at 22.05 and 32 kHz), 15 kHz above;
// - a deep, fast tide that pulls the output filter's corner (0.45 of the line's clock) below its
//   9 kHz cap and moves it, so that the interval at which its coefficients follow decides the
//   samples.

#include "EngineReference.h"

#include "sollweir/engine/Engine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Settings = slw::reference::Settings;

struct Render
{
    float worstSample = 0.0f; // the largest difference between the engine and the reference
    std::vector<slw::reference::Frame> frames; // the reference's display frames
};

// Renders the same stereo input through the engine and the reference in uneven blocks.
Render render(const Settings& settings, double rate, double seconds, std::uint32_t seed)
{
    const int n = static_cast<int>(seconds * rate);
    auto left = cskl::test::noise(n, 7u, 0.5f);
    auto right = cskl::test::sweep(n, 40.0, 0.45 * rate, rate, 0.5f);
    auto refLeft = left, refRight = right;

    slw::Engine engine;
    engine.seed = seed;
    engine.settings = { settings.rate, settings.damp, settings.depth, settings.lpg, settings.mix, settings.volume };
    engine.prepare(rate);

    slw::reference::Engine reference;
    reference.seed = seed;
    reference.settings = settings;
    reference.prepare(rate);

    const int sizes[] = { 512, 97, 300, 1, 64 };
    for (int start = 0, k = 0; start < n; ++k)
    {
        const int count = std::min(sizes[k % 5], n - start);
        float* channels[2] = { left.data() + start, right.data() + start };
        engine.process(channels, 2, count, 2);
        reference.process(refLeft.data() + start, refRight.data() + start, count);
        start += count;
    }

    Render result;
    for (int i = 0; i < n; ++i)
        result.worstSample = std::max({ result.worstSample, std::abs(left[(size_t) i] - refLeft[(size_t) i]),
                                        std::abs(right[(size_t) i] - refRight[(size_t) i]) });
    result.frames = reference.frames;
    return result;
}

std::string at(double rate)
{
    return std::to_string(static_cast<int>(rate)) + " Hz";
}
} // namespace

// The lpg setting at 1 opens the gate fully whatever the input; the tide rests (depth 0), so
// nothing else moves. Below 33.3 kHz the corner's limit is 0.45 of the rate, above it 15 kHz.
TEST(SollweirEngineLimits, GateWideOpenAtItsCornerLimitFollowsTheReference)
{
    const Settings wide { 0.22f, 0.18f, 0.0f, 1.0f, 1.0f, 0.5f };
    for (const double rate : { 22050.0, 32000.0, 48000.0 })
    {
        const auto result = render(wide, rate, 1.0, 0x2545F491u);
        EXPECT_LE(result.worstSample, 1.0e-6f) << at(rate);
        // The gate is open all the way after its first tenths of a second.
        ASSERT_GT(result.frames.size(), 90u) << at(rate);
        for (std::size_t f = 10; f < result.frames.size(); ++f)
            ASSERT_GT(result.frames[f].gate, 0.9999f) << "frame " << f << " at " << at(rate);
    }
}

// An undamped, full-depth tide: its events jump to 0.35 .. 1 and glide there over tens of
// milliseconds. Above 0.709 the line's clock falls below 20 kHz, which pulls the output filter's
// corner under its 9 kHz cap, and while the tide glides there the corner moves from one
// coefficient update to the next. Such deep events are rare; this seed has one in its first two
// seconds at 48 kHz.
TEST(SollweirEngineLimits, OutputFilterFollowingADeepTideFollowsTheReference)
{
    const Settings deep { 0.5f, 0.0f, 1.0f, 0.5f, 1.0f, 0.5f };
    const double rate = 48000.0;
    const auto result = render(deep, rate, 2.0, 233u);
    EXPECT_LE(result.worstSample, 1.0e-6f);
    // The corner did move below its cap: frames with the tide well above 0.709.
    int deepFrames = 0;
    for (const auto& frame : result.frames)
        deepFrames += frame.tide > 0.75f ? 1 : 0;
    EXPECT_GE(deepFrames, 3);
}
