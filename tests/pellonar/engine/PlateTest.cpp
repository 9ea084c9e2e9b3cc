#include "pellonar/engine/Plate.h"

#include "support/ReverbTime.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the plate over an input with t stepping through 32-sample sub-blocks.
Stereo render(pln::Plate& plate, const std::vector<float>& input)
{
    Stereo out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    for (std::size_t n = 0; n < input.size(); ++n)
        plate.process(input[n], static_cast<float>(n % 32) / 32.0f, out.left[n], out.right[n]);
    return out;
}

double power(const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t n = from; n < to; ++n)
        sum += double(signal[n]) * signal[n];
    return sum / double(to - from);
}

// Line gains that decay by 60 dB in `rt` seconds, the way the space module sets them.
void setDecay(pln::Plate& plate, double rt)
{
    for (int i = 0; i < pln::Plate::kLines; ++i)
        plate.gain[static_cast<std::size_t>(i)] =
            static_cast<float>(std::pow(10.0, -3.0 * plate.lineLength(i) / (rt * plate.sampleRate())));
}

// At 40 kHz every nominal line length is a whole number of samples, so an impulse leaves a line
// unsmeared by the interpolation.
constexpr double kWholeRate = 40000.0;

TEST(Plate, ImpulseWithZeroGainsLeavesEachLineOnceAtItsLength)
{
    pln::Plate plate;
    plate.prepare(kWholeRate, 1.0f, 2.0f, 8500.0f, 0.0f);
    plate.gain.fill(0.0f);
    plate.dampMix = 0.0f;

    const int predelay = plate.predelaySamples();
    ASSERT_EQ(predelay, 80);
    const Stereo out = render(plate, cskl::test::impulse(40000));

    // The diffusers' direct path passes (-0.6)^4 of the impulse at once; each line delays it by
    // its length, even lines to the left, odd lines to the right.
    const float direct = 0.1296f;
    for (int i = 0; i < pln::Plate::kLines; ++i)
    {
        const int arrival = predelay + static_cast<int>(std::lround(plate.lineLength(i)));
        const std::vector<float>& side = (i % 2 == 0) ? out.left : out.right;
        EXPECT_NEAR(side[static_cast<std::size_t>(arrival)], direct, 0.02f) << "line " << i;
    }
    EXPECT_EQ(cskl::test::firstNonZero(out.left.data(), 40000, 1e-4f), predelay + std::lround(plate.lineLength(0)));
    EXPECT_EQ(cskl::test::firstNonZero(out.right.data(), 40000, 1e-4f), predelay + std::lround(plate.lineLength(1)));

    // Nothing recirculates: once the diffusers' own ringing has died away the output is silent.
    EXPECT_LT(power(out.left, 20000, 40000) + power(out.right, 20000, 40000), 1e-14);
}

TEST(Plate, BoxSizeGivesLinesOf83To208SamplesAt48k)
{
    pln::Plate plate;
    plate.prepare(48000.0, 0.075f, 0.3f, 5200.0f, 0.0f);
    EXPECT_NEAR(plate.lineLength(0), 83.16f, 0.01f);
    EXPECT_NEAR(plate.lineLength(7), 207.72f, 0.01f);
    EXPECT_EQ(plate.predelaySamples(), 14);
}

TEST(Plate, UnitGainsWithoutDampingOrModulationKeepTheEnergy)
{
    pln::Plate plate;
    plate.prepare(kWholeRate, 1.0f, 2.0f, 8500.0f, 0.0f);
    plate.gain.fill(1.0f);
    plate.dampMix = 0.0f;

    std::vector<float> input = cskl::test::noise(static_cast<int>(12 * kWholeRate), 7u);
    std::fill(input.begin() + 4000, input.end(), 0.0f); // a short burst, then silence
    const Stereo out = render(plate, input);

    const auto second = [&](double s) {
        const std::size_t from = static_cast<std::size_t>(s * kWholeRate);
        const std::size_t to = from + static_cast<std::size_t>(kWholeRate);
        return power(out.left, from, to) + power(out.right, from, to);
    };
    const double early = second(1.0);
    ASSERT_GT(early, 1e-4);
    EXPECT_NEAR(second(5.0) / early, 1.0, 0.03);
    EXPECT_NEAR(second(10.0) / early, 1.0, 0.03);
}

struct RtCase
{
    const char* name;
    float size, predelayMs, dampHz, inner;
    double rt;
    float dampMix;
};

void PrintTo(const RtCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlateDecay : public ::testing::TestWithParam<RtCase>
{
};

// The space module's kinds at their worked decay times: Box at the smallest size (0.1 s),
// Chamber half way (0.1 * 60^0.5 s), Plate at full size (6 s) and with full kaputt (10.8 s).
TEST_P(PlateDecay, LineGainsGiveTheReverberationTime)
{
    const RtCase c = GetParam();
    const double rate = 48000.0;
    pln::Plate plate;
    plate.prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);
    setDecay(plate, c.rt);
    plate.dampMix = c.dampMix;

    const Stereo out = render(plate, cskl::test::impulse(static_cast<int>(rate * std::max(1.0, 1.2 * c.rt))));
    const double measured = cskl::test::lowBandReverbTime(out.left, out.right, rate);
    EXPECT_NEAR(measured / c.rt, 1.0, 0.03) << c.name;
}

INSTANTIATE_TEST_SUITE_P(SpaceKinds, PlateDecay,
                         ::testing::Values(RtCase{"Box", 0.075f, 0.3f, 5200.0f, 0.0f, 0.1, 1.0f},
                                           RtCase{"Chamber", 0.32f, 1.5f, 6500.0f, 0.0f, 0.774597, 1.0f},
                                           RtCase{"PlateUndamped", 1.0f, 2.0f, 8500.0f, 0.5f, 6.0, 0.0f},
                                           RtCase{"Plate", 1.0f, 2.0f, 8500.0f, 0.5f, 6.0, 0.8f / 6.0f},
                                           RtCase{"PlateKaputt", 1.0f, 2.0f, 8500.0f, 0.5f, 10.8, 0.8f / 10.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Plate, InnerTapsArriveAtTheirFractionsOfTheLines)
{
    for (const float inner : {0.0f, 0.5f})
    {
        pln::Plate plate;
        plate.prepare(kWholeRate, 1.0f, 2.0f, 8500.0f, inner);
        plate.gain.fill(0.0f);
        const Stereo out = render(plate, cskl::test::impulse(4000));
        const int predelay = plate.predelaySamples();

        const int left = cskl::test::firstNonZero(out.left.data(), 4000, 1e-4f);
        const int right = cskl::test::firstNonZero(out.right.data(), 4000, 1e-4f);
        if (inner > 0.0f)
        {
            // Earliest taps: 0.21 of line 0 on the left, 0.27 of line 1 on the right, both added.
            EXPECT_EQ(left, predelay + static_cast<int>(0.21f * plate.lineLength(0)));
            EXPECT_EQ(right, predelay + static_cast<int>(0.27f * plate.lineLength(1)));
            EXPECT_NEAR(out.left[static_cast<std::size_t>(left)], inner * 0.1296f, 0.01f);
            EXPECT_NEAR(out.right[static_cast<std::size_t>(right)], inner * 0.1296f, 0.01f);
        }
        else
        {
            EXPECT_EQ(left, predelay + std::lround(plate.lineLength(0)));
            EXPECT_EQ(right, predelay + std::lround(plate.lineLength(1)));
        }
    }
}

TEST(Plate, ResetSilencesTheTailAndKeepsTheGains)
{
    pln::Plate plate;
    plate.prepare(48000.0, 0.32f, 1.5f, 6500.0f, 0.0f);
    setDecay(plate, 2.0);
    plate.dampMix = 0.4f;
    render(plate, cskl::test::noise(9600, 3u));
    const auto gains = plate.gain;

    plate.reset();
    const Stereo out = render(plate, cskl::test::silence(9600));
    EXPECT_EQ(cskl::test::peak(out.left.data(), 9600), 0.0f);
    EXPECT_EQ(cskl::test::peak(out.right.data(), 9600), 0.0f);
    EXPECT_EQ(plate.gain, gains);
    EXPECT_FLOAT_EQ(plate.dampMix, 0.4f);
}

// Short Box lines under deep modulation (the kaputt wander reaches past their length) must still
// give finite output, and processing never allocates.
TEST(Plate, DeepModulationLoudInputStaysFiniteWithoutAllocation)
{
    pln::Plate plate;
    plate.prepare(48000.0, 0.075f, 0.3f, 5200.0f, 0.0f);
    setDecay(plate, 0.1 * 1.8);
    plate.dampMix = 1.0f;

    const std::vector<float> input = cskl::test::noise(48000, 11u, 1000.0f);
    std::vector<float> left(input.size()), right(input.size());
    cskl::test::AllocationGuard guard;
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        if (n % 32 == 0)
            for (int i = 0; i < pln::Plate::kLines; ++i)
            {
                const std::size_t k = static_cast<std::size_t>(i);
                plate.modOld[k] = plate.modNew[k];
                plate.modNew[k] = static_cast<float>(std::sin(0.001 * double(n) + i) * 110.0); // +-2.3 ms
            }
        plate.process(input[n], static_cast<float>(n % 32) / 32.0f, left[n], right[n]);
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 48000));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), 48000));
    EXPECT_GT(cskl::test::rms(left.data(), 48000), 1.0);
}

} // namespace
