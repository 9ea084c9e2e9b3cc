#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SpaceModule.h"

#include "support/ReverbTime.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"
#include "support/HighwayTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;

struct Stereo
{
    std::vector<float> left, right;
};

// Drives a space module the way the engine does: 32-sample sub-blocks, the seconds clock running
// on, the on-level given per sub-block by `levelAt(block)`.
struct SpaceRig
{
    std::unique_ptr<pln::SpaceState> space = std::make_unique<pln::SpaceState>();
    pln::Settings settings;
    pln::Moment moment;

    SpaceRig()
    {
        space->prepare(kRate);
        settings.spaceMix = 1.0f;
    }

    template <typename Level>
    Stereo render(const std::vector<float>& input, Level levelAt)
    {
        Stereo out{input, input};
        for (std::size_t start = 0, block = 0; start < input.size(); start += kSubBlock, ++block)
        {
            const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, input.size() - start));
            const float level = levelAt(block);
            space->run(settings, out.left.data() + start, out.right.data() + start, count, moment, level, level);
            moment.seconds += count / kRate;
        }
        return out;
    }

    Stereo render(const std::vector<float>& input)
    {
        return render(input, [](std::size_t) { return 1.0f; });
    }
};

std::vector<float> wetOf(const std::vector<float>& out, const std::vector<float>& in)
{
    std::vector<float> wet(out.size());
    for (std::size_t n = 0; n < out.size(); ++n)
        wet[n] = out[n] - in[n];
    return wet;
}

struct KindCase
{
    const char* name;
    int spaceType;
    float size, kaputt;
    double rt;            // 0.1 * 60^size * (1 + 0.8 * kaputt)
    int firstWet;         // sample of the first wet output
    double bandHz;        // measuring band of the decay
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpaceKind : public ::testing::TestWithParam<KindCase>
{
};

// An impulse through each kind: Box and Chamber answer first with their early reflections (a tap
// of t samples sounds t - 1 samples late), Plate has none and answers first from its extra tap at
// 0.21 of its shortest line (1108.8 samples) behind the 96-sample predelay; the decay follows
// spaceSize. The smallest Box has too few modes below 400 Hz to measure there, so it is measured
// up to 2 kHz.
TEST_P(SpaceKind, EarlyReflectionsAndDecayTime)
{
    const KindCase c = GetParam();
    SpaceRig rig;
    rig.settings.spaceType = c.spaceType;
    rig.settings.spaceSize = c.size;
    rig.moment.kaputt = c.kaputt;

    const std::vector<float> input = cskl::test::impulse(static_cast<int>(kRate * std::max(1.0, 1.3 * c.rt)));
    const Stereo out = rig.render(input);
    const std::vector<float> wetLeft = wetOf(out.left, input);
    const std::vector<float> wetRight = wetOf(out.right, input);

    const int first = cskl::test::firstNonZero(wetLeft.data(), static_cast<int>(wetLeft.size()), 1e-6f);
    EXPECT_EQ(first, c.firstWet);
    EXPECT_GT(std::fabs(wetLeft[static_cast<std::size_t>(first)]), 0.005f);
    EXPECT_NEAR(cskl::test::lowBandReverbTime(wetLeft, wetRight, kRate, c.bandHz) / c.rt, 1.0, 0.05) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpaceKind,
                         ::testing::Values(KindCase{"BoxSmallest", 0, 0.0f, 0.0f, 0.1, 32, 2000.0},
                                           KindCase{"ChamberHalf", 1, 0.5f, 0.0f, 0.774597, 147, 400.0},
                                           KindCase{"PlateLargest", 2, 1.0f, 0.0f, 6.0, 96 + 232, 400.0},
                                           KindCase{"PlateLargestKaputt", 2, 1.0f, 1.0f, 10.8, 96 + 232, 400.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Changing Box to Plate crossfades for 80 ms: for that time both run, Box fading out and Plate in
// along straight lines, after it only Plate is heard. Each kind alone is rendered as a reference.
TEST(SpaceModule, TypeChangeRunsBothKindsThroughThe80MsCrossfade)
{
    const int switchBlock = 10;
    const int switchAt = switchBlock * kSubBlock;
    std::vector<float> input(static_cast<std::size_t>(switchAt + 9600), 0.0f);
    const std::vector<float> burst = cskl::test::noise(6000, 41u, 0.5f);
    std::copy(burst.begin(), burst.end(), input.begin() + switchAt);

    SpaceRig changing;
    changing.settings.spaceType = 0;
    std::vector<float> boxWeights;
    Stereo out{input, input};
    for (std::size_t start = 0, block = 0; start < input.size(); start += kSubBlock, ++block)
    {
        if (block == switchBlock)
            changing.settings.spaceType = 2;
        changing.space->run(changing.settings, out.left.data() + start, out.right.data() + start, kSubBlock,
                            changing.moment, 1.0f, 1.0f);
        changing.moment.seconds += kSubBlock / kRate;
        boxWeights.push_back(changing.space->weights[0]);
    }

    SpaceRig boxOnly;
    boxOnly.settings.spaceType = 0;
    const Stereo box = boxOnly.render(input);

    SpaceRig plateOnly; // wakes at the switch, like the changing module's Plate
    plateOnly.settings.spaceType = 2;
    const Stereo plate = plateOnly.render(input, [&](std::size_t block) { return block < switchBlock ? 0.0f : 1.0f; });

    // 80 ms at 48 kHz are 3840 samples: 120 sub-blocks.
    EXPECT_FLOAT_EQ(boxWeights[switchBlock - 1], 1.0f);
    EXPECT_NEAR(boxWeights[switchBlock + 59], 0.5f, 1e-5f);
    EXPECT_NEAR(boxWeights[switchBlock + 118], 1.0f / 120.0f, 1e-5f);
    EXPECT_NEAR(boxWeights[switchBlock + 119], 0.0f, 1e-5f);
    EXPECT_EQ(boxWeights[switchBlock + 121], 0.0f);

    double worst = 0.0;
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        const double k = (static_cast<double>(n) - switchAt) / 3840.0;
        const double plateWeight = std::clamp(k, 0.0, 1.0);
        const double boxWeight = 1.0 - plateWeight;
        const double expectedLeft = input[n] + boxWeight * (box.left[n] - input[n]) + plateWeight * (plate.left[n] - input[n]);
        const double expectedRight = input[n] + boxWeight * (box.right[n] - input[n]) + plateWeight * (plate.right[n] - input[n]);
        worst = std::max({worst, std::fabs(out.left[n] - expectedLeft), std::fabs(out.right[n] - expectedRight)});
    }
    EXPECT_LT(worst, 2e-5);
}

class SpaceTail : public ::testing::TestWithParam<float>
{
};

// Switched off, the reverb rings out and sleeps only once its output power has fallen below
// 1e-10. With spaceMix 0 it adds nothing, yet its display and its sleep still follow the tail.
TEST_P(SpaceTail, RingsOutAfterSwitchingOffThenSleeps)
{
    const float mix = GetParam();
    SpaceRig rig;
    rig.settings.spaceType = 1;
    rig.settings.spaceSize = 0.3f;
    rig.settings.spaceMix = mix;

    const int onBlocks = 300; // 0.2 s of noise
    std::vector<float> input = cskl::test::noise(onBlocks * kSubBlock, 2u, 0.5f);
    input.resize(static_cast<std::size_t>(6 * kRate), 0.0f);
    Stereo out{input, input};
    int sleptAt = -1;
    bool displayFollowsEnergy = true;
    for (int block = 0; block * kSubBlock < static_cast<int>(input.size()); ++block)
    {
        const float level = block < onBlocks ? 1.0f : 0.0f;
        const std::size_t start = static_cast<std::size_t>(block * kSubBlock);
        rig.space->run(rig.settings, out.left.data() + start, out.right.data() + start, kSubBlock, rig.moment, level, level);
        rig.moment.seconds += kSubBlock / kRate;
        const float expectedDisplay = std::clamp(3.0f * std::sqrt(rig.space->energy) * (mix + 0.3f), 0.0f, 1.0f);
        displayFollowsEnergy = displayFollowsEnergy && rig.space->display == expectedDisplay;
        if (sleptAt < 0 && rig.space->asleep)
            sleptAt = block;
        if (sleptAt >= 0)
        {
            EXPECT_TRUE(rig.space->asleep) << "woke again at block " << block;
        }
    }
    EXPECT_TRUE(displayFollowsEnergy);

    // The Chamber at size 0.3 decays in 0.1 * 60^0.3 * = 0.34 s; -100 dB of power takes about
    // 1.7 RT after the input stops.
    ASSERT_GT(sleptAt, onBlocks + static_cast<int>(0.3 * kRate / kSubBlock));
    EXPECT_LT(sleptAt, onBlocks + static_cast<int>(1.5 * kRate / kSubBlock));

    const std::size_t offAt = static_cast<std::size_t>(onBlocks * kSubBlock);
    const std::size_t sleepEnd = static_cast<std::size_t>((sleptAt + 1) * kSubBlock);
    const std::vector<float> wet = wetOf(out.left, input);
    if (mix > 0.0f)
    {
        EXPECT_GT(cskl::test::rms(wet.data() + offAt, 4800), 1e-3); // the tail sounds after off
    }
    else
    {
        EXPECT_EQ(cskl::test::peak(wet.data(), static_cast<int>(wet.size())), 0.0f);
    }
    EXPECT_EQ(cskl::test::peak(wet.data() + sleepEnd, static_cast<int>(wet.size() - sleepEnd)), 0.0f);
    EXPECT_EQ(rig.space->display, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Mix, SpaceTail, ::testing::Values(1.0f, 0.0f));

TEST(SpaceModule, RandomBlocksKindsAndKaputtStayFiniteWithoutAllocation)
{
    SpaceRig rig;
    rig.settings.spaceSize = 1.0f;
    rig.moment.kaputt = 1.0f;
    std::mt19937 random(5u);
    const std::vector<float> input = cskl::test::noise(96000, 3u, 8.0f);
    std::vector<float> left = input, right = cskl::test::noise(96000, 4u, 8.0f);

    cskl::test::AllocationGuard guard;
    std::size_t start = 0;
    while (start < input.size())
    {
        const int count = static_cast<int>(std::min<std::size_t>(random() % 33, input.size() - start));
        if (random() % 50 == 0)
            rig.settings.spaceType = static_cast<int>(random() % 3);
        const float level = static_cast<float>(random() % 3) * 0.5f;
        rig.space->run(rig.settings, left.data() + start, right.data() + start, count, rig.moment, level, 1.0f - level);
        rig.moment.seconds += count / kRate;
        start += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), static_cast<int>(left.size())));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), static_cast<int>(right.size())));
}

} // namespace

namespace
{

// Largest difference from std::sin over a set of angles, four at a time.
double worstSineError(const std::vector<double>& angles)
{
    double worst = 0.0;
    for (std::size_t i = 0; i + 4 <= angles.size(); i += 4)
    {
        double sine[4];
        pln::fourSines(angles.data() + i, sine);
        for (std::size_t k = 0; k < 4; ++k)
            worst = std::max(worst, std::fabs(sine[k] - std::sin(angles[i + k])));
    }
    return worst;
}

// The modulation sines over their whole reach: random angles at every scale up to the reach, and
// angles next to every multiple of pi/4 (where the reduction switches quadrant) up to it.
TEST(SpaceModule, FourSinesMatchTheLibrarySineOverTheirWholeReach)
{
    std::mt19937_64 random(17u);
    std::vector<double> angles;
    for (int i = 0; i < 2000000; ++i)
    {
        const double scale = std::pow(10.0, std::uniform_real_distribution<double>(-12.0, std::log10(pln::kFourSinesReach))(random));
        angles.push_back(std::uniform_real_distribution<double>(-1.0, 1.0)(random) * scale);
    }
    const double eighth = std::numbers::pi / 4.0;
    for (double k = 0.0; k * eighth <= pln::kFourSinesReach; k += k < 1000.0 ? 1.0 : 997.0)
        for (const double nudge : {-1e-9, 0.0, 1e-9})
        {
            angles.push_back(k * eighth + nudge);
            angles.push_back(-k * eighth + nudge);
        }
    angles.push_back(pln::kFourSinesReach);
    angles.push_back(-pln::kFourSinesReach);
    while (angles.size() % 4 != 0)
        angles.push_back(0.0);

    const double worst = worstSineError(angles);
    std::printf("four sines: %zu angles up to %.3g, worst difference from std::sin %.3g\n", angles.size(),
                pln::kFourSinesReach, worst);
    EXPECT_LE(worst, 2.3e-16); // one unit in the last place of numbers near 1

    // Beyond the reach, and for zero, NaN and infinity, the library's own answer.
    const double beyond[] = {pln::kFourSinesReach * 1.0001, -1e9, 1e300, 0.0,
                             -0.0, std::nan(""), INFINITY, -INFINITY};
    for (std::size_t i = 0; i < std::size(beyond); i += 4)
    {
        double sine[4];
        pln::fourSines(beyond + i, sine);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double expected = std::sin(beyond[i + k]);
            if (std::isnan(expected))
            {
                EXPECT_TRUE(std::isnan(sine[k])) << beyond[i + k];
            }
            else
            {
                EXPECT_EQ(sine[k], expected) << beyond[i + k];
            }
        }
    }
}

} // namespace

namespace
{

// Runs one kind at `rate` through random sizes and kaputt values, one sub-block each, and counts
// the line gains that are not the float of 10^(-3 * length / (rt * rate)) as std::pow gives it.
long gainsApartFromPow(double rate, int kind, std::mt19937& random, long& checked)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto space = std::make_unique<pln::SpaceState>();
    space->prepare(rate);
    pln::Settings settings;
    settings.spaceType = kind;
    pln::Moment moment;
    std::vector<float> left(kSubBlock, 0.1f), right(kSubBlock, -0.1f);
    long apart = 0;
    for (int draw = 0; draw < 3000; ++draw)
    {
        settings.spaceSize = draw == 0 ? 0.0f : (draw == 1 ? 1.0f : unit(random));
        moment.kaputt = draw < 2 ? 1.0f : unit(random);
        space->run(settings, left.data(), right.data(), kSubBlock, moment, 1.0f, 1.0f);
        const float rt = std::max(0.1f, 0.1f * std::pow(60.0f, settings.spaceSize) * (1.0f + 0.8f * moment.kaputt));
        const pln::Plate& plate = space->plates[static_cast<std::size_t>(kind)];
        for (int i = 0; i < pln::Plate::kLines; ++i)
        {
            const auto expected = static_cast<float>(std::pow(10.0, -3.0 * plate.lineLength(i) / (rt * rate)));
            ++checked;
            if (plate.gain[static_cast<std::size_t>(i)] != expected)
                ++apart;
        }
    }
    return apart;
}

// The line gains over reverb times of the whole range the size and kaputt reach, for every kind,
// at several rates and in every build: the module works them out through a lane exp, which must
// land on the floats std::pow gives.
TEST(SpaceModule, LineGainsAreTheFloatsOfTheLibraryPowerOfTen)
{
    std::mt19937 random(29u);
    long checked = 0, apart = 0;
    for (const std::int64_t target : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(target);
        for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
            for (int kind = 0; kind < pln::SpaceState::kKinds; ++kind)
                apart += gainsApartFromPow(rate, kind, random, checked);
    }
    std::printf("line gains: %ld checked, %ld differ from std::pow\n", checked, apart);
    EXPECT_EQ(apart, 0);
}

} // namespace
