// The squash's eight-lane (AVX-512) build against its four-lane build, and the saturator's
// eight-at-a-time step against the one-by-one step: all must give the same samples, bit for bit.
#include "DoubleLanesProbe.h"
#include "ReferenceRendering.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"
#include "pellonar/engine/SquashModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using pln::reference::sameBits;
using pln::reference::Stereo;

// Noise and sine, then a held level (equal neighbouring saturator inputs: the near-equal branch),
// silence, a jump to huge values (deep into the saturator's far range) and back to music.
Stereo varied(int length)
{
    Stereo s = pln::reference::noiseAndSine(length, 48000.0, 0.4f, 0.5f, 31u);
    const int part = length / 8;
    for (int n = part; n < 2 * part; ++n)
    {
        s.left[static_cast<std::size_t>(n)] = 0.7f;
        s.right[static_cast<std::size_t>(n)] = -0.3f + 1e-7f * static_cast<float>(n % 3);
    }
    for (int n = 2 * part; n < 3 * part; ++n)
        s.left[static_cast<std::size_t>(n)] = s.right[static_cast<std::size_t>(n)] = 0.0f;
    for (int n = 3 * part; n < 3 * part + part / 4; ++n)
    {
        s.left[static_cast<std::size_t>(n)] *= 3000.0f;
        s.right[static_cast<std::size_t>(n)] *= -1e6f;
    }
    return s;
}

// Renders `input` with the build for `target` in calls of varying size (1 to 70 samples: whole groups of
// eight and of four, and the samples left over) with every kind and the controls moving.
Stereo render(const Stereo& input, std::int64_t target, int type, std::vector<float>& displays)
{
    const cskl::test::ScopedTarget choice(target);
    auto module = std::make_unique<pln::SquashState>();
    module->prepare(48000.0);
    Stereo out = input;
    pln::Settings settings;
    pln::Moment moment;
    displays.clear();
    int call = 0;
    for (int start = 0; start < input.size(); ++call)
    {
        const int count = call % 3 == 0 ? 32 : std::min(1 + (call * 37) % 70, input.size() - start);
        const int n = std::min(count, input.size() - start);
        settings.squashType = call % 400 < 200 ? type : (type + 1) % 3;
        settings.squashAmount = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(call));
        settings.squashPump = call % 50 < 25 ? 0.2f : 0.9f;
        moment.kaputt = call % 80 < 40 ? 0.0f : 0.7f;
        const float levelStart = std::min(1.0f, static_cast<float>(call) / 30.0f);
        const float levelEnd = std::min(1.0f, static_cast<float>(call + 1) / 30.0f);
        const auto at = static_cast<std::size_t>(start);
        module->run(settings, out.left.data() + at, out.right.data() + at, n, moment, levelStart, levelEnd);
        displays.push_back(module->display);
        start += n;
    }
    return out;
}

// Music, steps inside the near-equal threshold, silence, a jump into deep saturation, huge values,
// the table's end at 20 and both zeros.
std::vector<double> saturatorInputs()
{
    std::vector<double> inputs;
    for (int n = 0; n < 800; ++n)
        inputs.push_back(2.5 * std::sin(0.07 * n) + 0.3 * std::sin(1.9 * n));
    for (int n = 0; n < 40; ++n)
        inputs.push_back(0.4 + 3e-6 * n);
    for (int n = 0; n < 16; ++n)
        inputs.push_back(0.0);
    for (const double x : {25.0, 30.0, -40.0, 1e300, -1e300, 19.99, 20.0, 20.01, -0.0, 1e-9, -1e-9, 7.0, 0.25, -0.25,
                           1e-300, 3.0})
        inputs.push_back(x);
    for (int n = 0; n < 16; ++n) // negative zeros after a negative zero: the sign of zero must hold
        inputs.push_back(-0.0);
    return inputs;
}

// Runs of eight consecutive inputs through the saturator's lanes in the build chosen, against one
// input at a time.
void checkEightAtATime(const std::string& build)
{
    const std::vector<double> inputs = saturatorInputs();
    ASSERT_EQ(inputs.size() % 8, 0u);
    for (const double start : {0.0, 0.4, -2.0})
    {
        pln::AdaaTanh single;
        pln::AdaaTanh lanes;
        single.previous = start;
        lanes.previous = start;
        if (start == -2.0)
        {
            single.process(1.0); // cache an integral, then set the previous input by hand
            lanes.process(1.0);
            single.previous = -2.0;
            lanes.previous = -2.0;
        }
        for (std::size_t i = 0; i < inputs.size(); i += 8)
        {
            double y[8];
            pln::probe::adaaTanhRun(lanes, inputs.data() + i, y, 8);
            for (std::size_t j = 0; j < 8; ++j)
            {
                const double expected = single.process(inputs[i + j]);
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(y[j])) << build << ": input " << i + j;
                else
                    EXPECT_EQ(y[j], expected) << build << ": input " << i + j;
                EXPECT_EQ(std::signbit(y[j]), std::signbit(expected)) << build << ": input " << i + j;
            }
            EXPECT_EQ(lanes.previous, single.previous) << build;
        }
    }
}

} // namespace

TEST(AdaaTanh, EightAtATimeGivesTheSameNumbersAsOneByOne)
{
    pln::probe::inEveryBuild(checkEightAtATime);
}

TEST(AdaaTanh, EightAtATimeInTheAvx512BuildGivesTheSameNumbersAsOneByOne)
{
    if (!cskl::test::runs(HWY_AVX3))
        GTEST_SKIP() << "this processor has no AVX-512";
    const cskl::test::ScopedTarget choice(HWY_AVX3);
    ASSERT_EQ(pln::probe::doubleLanes(), 8u);
    checkEightAtATime("AVX3");
}

TEST(SquashWidest, TheEightLaneBuildGivesTheSameSamplesAsTheFourLaneBuild)
{
    if (!cskl::test::runs(HWY_AVX3) || !cskl::test::runs(HWY_AVX2))
        GTEST_SKIP() << "this processor has no AVX-512";
    const Stereo input = varied(3 * 48000);
    for (const int type : {0, 1, 2})
    {
        std::vector<float> displaysFour, displaysEight;
        const Stereo four = render(input, HWY_AVX2, type, displaysFour);
        const Stereo eight = render(input, HWY_AVX3, type, displaysEight);
        ASSERT_TRUE(pln::reference::allFinite(four));
        EXPECT_TRUE(sameBits(four.left, eight.left)) << "type " << type;
        EXPECT_TRUE(sameBits(four.right, eight.right)) << "type " << type;
        EXPECT_TRUE(sameBits(displaysFour, displaysEight)) << "type " << type;
    }
}
