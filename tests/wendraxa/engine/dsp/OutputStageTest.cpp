#include "wendraxa/engine/dsp/OutputStage.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace wnd::dsp;

double decibels(double x)
{
    return 20.0 * std::log10(x);
}

TEST(OutputStage, QuietSignalPassesUnchanged)
{
    OutputStage stage;
    stage.prepare(48000.0, 0.0f);
    auto left = cskl::test::sine(48000, 440.0, 48000.0, 0.2511886f); // -12 dBFS
    auto right = cskl::test::sine(48000, 660.0, 48000.0, 0.2511886f);
    const auto inL = left, inR = right;
    stage.process(left.data(), right.data(), 48000, 0.0f, true);
    EXPECT_EQ(left, inL);
    EXPECT_EQ(right, inR);
}

// Where a loud sine settles: above -6 dBFS the compressor halves the excess (the sine's
// envelope sits at its peak), and anything still above -1 dBFS the brickwall pulls down.
double settledByTheLaw(double inputDb)
{
    double level = inputDb + 6.0;
    double gain = 0.0;
    if (level > 3.0)
        gain = -level / 2.0;
    else if (level > -3.0)
        gain = -(level + 3.0) * (level + 3.0) / 24.0;
    return std::min(inputDb + gain, -1.0);
}

TEST(OutputStage, LoudSinesSettleWhereTheCompressorAndLimiterPutThem)
{
    struct Signal
    {
        const char* name;
        double hz;
        double below; // how far the settled peak may lie below the law
        double above; // and above it
    };
    // At half the sample rate a cosine is +A, -A, ...: its envelope is exactly its peak. A 1 kHz
    // sine's envelope rides a little under its peaks (5 ms attack against 120 ms release), so
    // it is compressed a little less than the law with the peak would say.
    const Signal signals[] = {{"cosine at half the rate", 24000.0, 0.02, 0.02}, {"1 kHz sine", 1000.0, 0.02, 0.4}};
    for (const auto& signal : signals)
        for (double inputDb : {-8.0, -6.0, -3.0, 0.0, 3.0, 6.0, 12.0, 20.0})
        {
            SCOPED_TRACE(testing::Message() << signal.name << " at " << inputDb << " dBFS");
            OutputStage stage;
            stage.prepare(48000.0, 0.0f);
            const auto amplitude = std::pow(10.0, inputDb / 20.0);
            std::vector<float> left(48000 * 3);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = static_cast<float>(amplitude * std::cos(2.0 * M_PI * signal.hz * static_cast<double>(i) / 48000.0));
            auto right = left;
            const auto result = stage.process(left.data(), right.data(), static_cast<int>(left.size()), 0.0f, true);
            EXPECT_LE(result.peak, 0.98f);
            const double settled = decibels(cskl::test::peak(left.data() + 48000 * 2, 48000));
            EXPECT_GE(settled, settledByTheLaw(inputDb) - signal.below);
            EXPECT_LE(settled, settledByTheLaw(inputDb) + signal.above);
        }
}

TEST(OutputStage, OutputNeverPassesItsCeiling)
{
    OutputStage stage;
    stage.prepare(44100.0, 12.0f);
    auto left = cskl::test::noise(44100, 5, 4.0f);
    auto right = cskl::test::noise(44100, 6, 4.0f);
    left[100] = 1000.0f; // a sudden burst the limiter cannot have seen coming
    right[101] = -1000.0f;
    const auto result = stage.process(left.data(), right.data(), 44100, 12.0f, true);
    EXPECT_LE(result.peak, 0.98f);
    EXPECT_LE(cskl::test::peak(left.data(), 44100), 0.98f);
    EXPECT_LE(cskl::test::peak(right.data(), 44100), 0.98f);
    EXPECT_GT(cskl::test::peak(left.data(), 44100), 0.9f); // the soft clip caught the attack
    EXPECT_FALSE(result.nonFinite);
}

TEST(OutputStage, WithoutTheLimitOnlyTheGainApplies)
{
    OutputStage stage;
    stage.prepare(48000.0, 6.0f);
    auto left = cskl::test::noise(4800, 9, 3.0f);
    auto right = cskl::test::noise(4800, 10, 3.0f);
    const auto inL = left;
    stage.process(left.data(), right.data(), 4800, 6.0f, false);
    const float g = std::pow(10.0f, 6.0f / 20.0f);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], inL[i] * g) << i;
    EXPECT_EQ(stage.limiterGain, 1.0f);
    EXPECT_EQ(stage.compEnvelope, 0.0f);
}

TEST(OutputStage, OutputGainGlidesOverThirtyMilliseconds)
{
    OutputStage stage;
    stage.prepare(48000.0, 0.0f);
    std::vector<float> left(4800, 0.1f), right(4800, 0.1f);
    stage.process(left.data(), right.data(), 4800, -100.0f, false); // -100 dB and below is silence
    EXPECT_NEAR(left[0], 0.1f * (1.0f - 1.0f / 1440.0f), 1e-6);
    EXPECT_NEAR(left[719], 0.05f, 1e-5);
    EXPECT_EQ(left[1439], 0.0f);
    EXPECT_EQ(left[4799], 0.0f);
}

TEST(OutputStage, NonFiniteSamplesBecomeSilenceAndAreReported)
{
    OutputStage stage;
    stage.prepare(48000.0, 0.0f);
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    left[10] = std::numeric_limits<float>::quiet_NaN();
    right[20] = std::numeric_limits<float>::infinity();
    cskl::test::AllocationGuard guard;
    const auto result = stage.process(left.data(), right.data(), 64, 0.0f, false);
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_TRUE(result.nonFinite);
    EXPECT_EQ(left[10], 0.0f);
    EXPECT_EQ(right[10], 0.0f);
    EXPECT_EQ(left[20], 0.0f);
    EXPECT_EQ(right[20], 0.0f);
    EXPECT_EQ(result.peak, 0.5f);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 64) && cskl::test::allFinite(right.data(), 64));
}

} // namespace
