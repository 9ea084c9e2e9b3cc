// The drive stage: untouched at exactly 0, matched in loudness to its input once settled, faded
// in over the first tenth of its range, quiet and finite on silence.

#include "Measure.h"

#include "dravenne/dsp/Drive.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace dvn::test
{
namespace
{

struct Stereo
{
    std::vector<float> left, right;
};

Stereo render(Drive& drive, const std::vector<float>& left, const std::vector<float>& right, int block = 256)
{
    Stereo out { left, right };
    const int n = static_cast<int>(left.size());
    for (int start = 0; start < n; start += block)
        drive.process(out.left.data() + start, out.right.data() + start, std::min(block, n - start));
    return out;
}

Drive preparedAt(float amount)
{
    Drive drive;
    drive.prepare(rate);
    drive.ramp.setTarget(amount);
    return drive;
}

TEST(Drive, ExactlyZeroLeavesTheSignalUntouched)
{
    Drive drive = preparedAt(0.0f);
    const auto noise = cskl::test::noise(4096, 11, 0.9f);
    const Stereo out = render(drive, noise, noise, 100);
    EXPECT_EQ(0, std::memcmp(out.left.data(), noise.data(), noise.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(out.right.data(), noise.data(), noise.size() * sizeof(float)));
}

struct LoudnessCase
{
    float drive;
    double levelDb;
};

class DriveLoudness : public ::testing::TestWithParam<LoudnessCase>
{
};

TEST_P(DriveLoudness, SettledOutputIsAsLoudAsTheInput)
{
    const auto c = GetParam();
    Drive drive = preparedAt(c.drive);
    const float amp = static_cast<float>(std::pow(10.0, c.levelDb / 20.0));
    const int n = 4 * 48000;
    const auto left = cskl::test::sine(n, 440.0, rate, amp);
    const auto right = cskl::test::sine(n, 660.0, rate, amp * 0.5f);
    const Stereo out = render(drive, left, right);

    const std::size_t from = 3 * 48000, count = 48000;
    const double in = rmsOf(left, from, count) * rmsOf(left, from, count) + rmsOf(right, from, count) * rmsOf(right, from, count);
    const double wet = rmsOf(out.left, from, count) * rmsOf(out.left, from, count)
                       + rmsOf(out.right, from, count) * rmsOf(out.right, from, count);
    EXPECT_NEAR(10.0 * std::log10(wet / in), 0.0, 0.2) << "drive " << c.drive << " at " << c.levelDb << " dBFS";
    // ... and it is saturated: the left channel gains a third harmonic.
    if (c.drive >= 0.5f && c.levelDb >= -12.0)
    {
        EXPECT_GT(amplitudeAt(out.left, 1320.0, from, count), 0.01 * amplitudeAt(out.left, 440.0, from, count));
    }
}

INSTANTIATE_TEST_SUITE_P(LevelsAndAmounts, DriveLoudness,
                         ::testing::Values(LoudnessCase { 0.1f, -30.0 }, LoudnessCase { 0.1f, -6.0 },
                                           LoudnessCase { 0.5f, -30.0 }, LoudnessCase { 0.5f, -12.0 },
                                           LoudnessCase { 1.0f, -30.0 }, LoudnessCase { 1.0f, -12.0 }));

TEST(Drive, LoudnessMatchStopsAtTwelveDecibels)
{
    // Fully driven, a near-full-scale sine leaves the shaper about 17 dB down; the match makes up
    // 12 dB of it and no more.
    Drive drive = preparedAt(1.0f);
    const int n = 4 * 48000;
    const auto x = cskl::test::sine(n, 440.0, rate, 0.89f);
    const Stereo out = render(drive, x, x);
    EXPECT_NEAR(drive.autoGain(), 4.0f, 0.005f);
    EXPECT_LT(toDb(rmsOf(out.left, 3 * 48000, 48000) / rmsOf(x, 3 * 48000, 48000)), -1.0);
}

TEST(Drive, FadesInOverTheFirstTenth)
{
    // The blend of saturated and dry signal: half wet at 0.05, fully wet from 0.1.
    const std::pair<float, float> table[] = { { 0.01f, 0.1f }, { 0.025f, 0.25f }, { 0.05f, 0.5f }, { 0.1f, 1.0f }, { 0.7f, 1.0f } };
    for (const auto& [amount, wet] : table)
    {
        Drive drive = preparedAt(amount);
        const auto noise = cskl::test::noise(4800, 2, 0.3f);
        render(drive, noise, noise);
        EXPECT_FLOAT_EQ(drive.wetAmount(), wet) << amount;
    }
}

TEST(Drive, HalfWetPointIsTheMidpointOfDryAndSaturated)
{
    // At 0.05 the output is x + (g w - x) / 2 with g w the loudness-matched saturator, so the
    // saturated signal recovered from it, 2 out - x, must be as loud as the input and distorted.
    Drive drive = preparedAt(0.05f);
    const int n = 4 * 48000;
    const auto x = cskl::test::sine(n, 440.0, rate, 0.9f);
    const Stereo out = render(drive, x, x);
    std::vector<float> saturated(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < saturated.size(); ++i)
        saturated[i] = 2.0f * out.left[i] - x[i];

    const std::size_t from = 3 * 48000, count = 48000;
    EXPECT_NEAR(toDb(rmsOf(saturated, from, count) / rmsOf(x, from, count)), 0.0, 0.2);
    const double third = amplitudeAt(saturated, 1320.0, from, count);
    EXPECT_GT(third, 0.003);
}

TEST(Drive, SilenceAfterSignalStaysQuietAndKeepsTheAutoGain)
{
    Drive drive = preparedAt(1.0f);
    const auto loud = cskl::test::sine(48000, 200.0, rate, 0.5f);
    render(drive, loud, loud);
    // Once the input power has decayed below the gate (1e-8, about 5 s after a -9 dBFS sine), the
    // auto gain holds.
    const auto quiet = cskl::test::silence(6 * 48000);
    render(drive, quiet, quiet);
    const float gain = drive.autoGain();
    const Stereo out = render(drive, quiet, quiet);
    EXPECT_EQ(drive.autoGain(), gain);
    EXPECT_TRUE(cskl::test::allFinite(out.left.data(), static_cast<int>(out.left.size())));
    EXPECT_LT(cskl::test::peak(out.left.data(), static_cast<int>(out.left.size())), 1e-5f);
}

TEST(Drive, RepeatedInputTakesTheMidpointPathWithoutDividingByZero)
{
    Drive drive = preparedAt(1.0f);
    const std::vector<float> held(4096, 0.25f);
    const Stereo out = render(drive, held, held, 7);
    EXPECT_TRUE(cskl::test::allFinite(out.left.data(), 4096));
    EXPECT_TRUE(cskl::test::allFinite(out.right.data(), 4096));
}

} // namespace
} // namespace dvn::test
