// The well-conditioned parts of the engine's rotary speaker against the ones written straight from
// their formulas in RotaryReference, each held to a few float steps: the rational tanh and the
// float sines against the exact functions, the preamp (given the same tanh, so that what enters
// its ill-conditioned interstage high-pass is the same: this holds the Taylor-expanded sag loop
// and the bloom) and the room.
#include "RotaryReference.h"

#include "pellonar/engine/lanes/FastTanh.h"
#include "pellonar/engine/Room.h"
#include "pellonar/engine/TubeAmp.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

TEST(FastTanh, StaysWithinFourTenthsOfAMillionthOfTanh)
{
    double worst = 0.0;
    for (double x = -12.0; x <= 12.0; x += 1e-5)
    {
        const float xf = static_cast<float>(x);
        const float y = pln::lanes::fastTanh(xf);
        worst = std::max(worst, std::fabs(y - std::tanh(static_cast<double>(xf))));
        ASSERT_LE(std::fabs(y), 1.0f) << xf;
        ASSERT_EQ(y, -pln::lanes::fastTanh(-xf)) << xf;
    }
    EXPECT_LT(worst, 4.15e-7);
    EXPECT_EQ(pln::lanes::fastTanh(0.0f), 0.0f);
    EXPECT_EQ(pln::lanes::fastTanh(1e30f), pln::lanes::fastTanh(8.0f));
    EXPECT_EQ(pln::lanes::fastTanh(std::numeric_limits<float>::infinity()), pln::lanes::fastTanh(8.0f));
}

float engineTanh(float x)
{
    return pln::lanes::fastTanh(x);
}

struct PreampCase
{
    float fromDrive, toDrive;
    int signal; // 0 sine, 1 noise, 2 loud bursts in silence
    int block;  // samples per call
};

// A preamp case's input and its gains, which ramp from one drive to the other over the first half.
struct PreampInput
{
    std::vector<float> in, pre, post;
};

PreampInput preampInput(const PreampCase& c, int n, double rate)
{
    PreampInput p;
    p.in = c.signal == 0 ? cskl::test::sine(n, 220.0, rate, 0.7f) : cskl::test::noise(n, 7u, c.signal == 1 ? 0.5f : 3.0f);
    if (c.signal == 2)
        for (int i = 0; i < n; ++i)
            if ((i / 6615) % 3 != 0)
                p.in[static_cast<std::size_t>(i)] = 0.0f;

    const auto gains = [](float drive, float& pre, float& post) {
        pre = static_cast<float>(std::pow(10.0, 14.0 * std::pow(drive, 1.3) / 20.0));
        post = static_cast<float>(std::pow(10.0, 4.0 * drive / 20.0));
    };
    p.pre.resize(static_cast<std::size_t>(n));
    p.post.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const float t = std::min(1.0f, 2.0f * static_cast<float>(i) / static_cast<float>(n));
        gains(c.fromDrive + (c.toDrive - c.fromDrive) * t, p.pre[static_cast<std::size_t>(i)], p.post[static_cast<std::size_t>(i)]);
    }
    return p;
}

std::vector<float> engineAmp(const PreampCase& c, const PreampInput& p, double rate)
{
    tvq::TubeAmp amp;
    amp.prepare(rate);
    const int n = static_cast<int>(p.in.size());
    std::vector<float> out(static_cast<std::size_t>(n));
    for (int start = 0; start < n; start += c.block)
    {
        const int count = std::min(c.block, n - start);
        const auto at = static_cast<std::size_t>(start);
        amp.process(p.in.data() + at, p.pre.data() + at, p.post.data() + at, out.data() + at, count);
    }
    return out;
}

std::vector<float> referenceAmp(const PreampInput& p, double rate, float (*tanh)(float))
{
    rotaryref::TubeAmp amp;
    amp.stageOneTanh = tanh;
    amp.stageTwoTanh = tanh;
    amp.prepare(rate);
    std::vector<float> out(p.in.size());
    for (std::size_t k = 0; k < p.in.size(); ++k)
        out[k] = amp.process(p.in[k], p.pre[k], p.post[k]);
    return out;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (std::size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    return worst;
}

// The exact tanh pushed by the rational tanh's measured difference (4.1e-7), as a ripple.
float pushedTanh(float x)
{
    return static_cast<float>(std::tanh(double(x)) + 4.1e-7 * std::sin(997.0 * double(x)));
}

float exactTanh(float x)
{
    return std::tanh(x);
}

class TubeAmpMatchesReference : public ::testing::TestWithParam<PreampCase>
{
};

// The expanded sag loop against the loop taken literally, sample by sample, given the same tanh:
// within a few float steps.
TEST_P(TubeAmpMatchesReference, WithinAFewFloatSteps)
{
    constexpr double kRate = 44100.0;
    const PreampInput input = preampInput(GetParam(), 88200, kRate);
    const std::vector<float> expected = referenceAmp(input, kRate, engineTanh);
    EXPECT_GT(cskl::test::peak(expected.data(), static_cast<int>(expected.size())), 0.3f);
    EXPECT_LT(largestDifference(engineAmp(GetParam(), input, kRate), expected), 1e-6f);
}

// Against the preamp with the exact tanh: within twice what pushing the exact tanh by the rational
// one's measured difference moves it (the interstage high-pass turns any change of stage one's
// output into rounding noise far above the tanh's own difference).
TEST_P(TubeAmpMatchesReference, WithTheExactTanhWithinWhatTheRationalOnesDifferenceMovesIt)
{
    constexpr double kRate = 44100.0;
    const PreampInput input = preampInput(GetParam(), 88200, kRate);
    const std::vector<float> exact = referenceAmp(input, kRate, exactTanh);
    const float push = largestDifference(exact, referenceAmp(input, kRate, pushedTanh));
    const float worst = largestDifference(engineAmp(GetParam(), input, kRate), exact);
    EXPECT_LT(worst, 2.0f * push);
    std::printf("preamp with the exact tanh: largest difference %.3g, push %.3g\n", static_cast<double>(worst),
                static_cast<double>(push));
}

INSTANTIATE_TEST_SUITE_P(Drives, TubeAmpMatchesReference,
                         ::testing::Values(PreampCase{0.0f, 0.0f, 0, 32}, PreampCase{0.5f, 0.5f, 1, 32},
                                           PreampCase{1.0f, 1.0f, 2, 32}, PreampCase{1.0f, 0.1f, 2, 7},
                                           PreampCase{0.0f, 1.0f, 1, 1}, PreampCase{0.3f, 0.8f, 0, 32}));

// The room in blocks and sample by sample against the room as written, with a decay change.
TEST(RoomMatchesReference, WithinAFewFloatSteps)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        tvq::Room blocks, single;
        rotaryref::Room reference;
        for (tvq::Room* room : {&blocks, &single})
        {
            room->prepare(rate);
            room->setDecay(0.4f);
            room->reset();
        }
        reference.prepare(rate);
        reference.setDecay(0.4f);
        reference.reset();

        const int n = static_cast<int>(2.0 * rate);
        const std::vector<float> input = cskl::test::noise(n, 3u, 0.8f);
        std::vector<float> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
        float worst = 0.0f;
        for (int start = 0; start < n; start += 32)
        {
            if (start >= n / 2)
            {
                for (tvq::Room* room : {&blocks, &single})
                    room->setDecay(0.22f);
                reference.setDecay(0.22f);
            }
            const int count = std::min(32, n - start);
            const auto at = static_cast<std::size_t>(start);
            blocks.process(input.data() + at, left.data() + at, right.data() + at, count);
            for (int i = start; i < start + count; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                float l = 0.0f, r = 0.0f, refL = 0.0f, refR = 0.0f;
                single.process(input[k], l, r);
                reference.process(input[k], refL, refR);
                worst = std::max({worst, std::fabs(l - refL), std::fabs(r - refR), std::fabs(left[k] - refL),
                                  std::fabs(right[k] - refR)});
            }
        }
        EXPECT_LT(worst, 1e-6f) << rate;
    }
}

} // namespace
