#include "pellonar/engine/Rotary.h"
#include "pellonar/engine/TubeAmp.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;

tvq::Settings dryRoomSettings()
{
    tvq::Settings s;
    s.room = 0.0f; // keeps the horn and drum paths apart for level checks
    return s;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders in 32-sample sub-blocks, handing the record over before each one as the rotor module does.
Stereo render(tvq::Rotary& rotary, const tvq::Settings& settings, const std::vector<float>& input)
{
    Stereo out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    for (std::size_t start = 0; start < input.size(); start += kSubBlock)
    {
        const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, input.size() - start));
        rotary.setSettings(settings);
        rotary.process(input.data() + start, input.data() + start, out.left.data() + start, out.right.data() + start, count);
    }
    return out;
}

void runSilence(tvq::Rotary& rotary, const tvq::Settings& settings, double seconds)
{
    std::vector<float> buffer(kSubBlock, 0.0f);
    const int blocks = static_cast<int>(std::lround(seconds * kRate / kSubBlock));
    for (int b = 0; b < blocks; ++b)
    {
        rotary.setSettings(settings);
        rotary.process(buffer.data(), nullptr, buffer.data(), nullptr, kSubBlock);
    }
}

TEST(Rotary, AmountZeroPassesTheInputDelayedByExactlyFourSamples)
{
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    tvq::Settings s = dryRoomSettings();
    s.amount = 0.0f;
    rotary.setSettings(s);
    rotary.reset();

    const std::vector<float> input = cskl::test::noise(4800, 9u);
    const Stereo out = render(rotary, s, input);
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        const float expected = n >= 4 ? input[n - 4] : 0.0f;
        ASSERT_EQ(out.left[n], expected) << n;
        ASSERT_EQ(out.right[n], expected) << n;
    }
}

struct BalanceCase
{
    float balance;
    bool hornMute, drumMute;
    float hornLevel, drumLevel;
};

class RotaryBalance : public ::testing::TestWithParam<BalanceCase>
{
};

// A 60 Hz tone reaches only the drum, a 3 kHz tone only the horn: what the listener hears of each
// follows the horn and drum levels.
TEST_P(RotaryBalance, SetsHornAndDrumLevels)
{
    const BalanceCase c = GetParam();
    tvq::Settings s = dryRoomSettings();
    s.speed = 1;
    s.balance = c.balance;
    s.hornMute = c.hornMute;
    s.drumMute = c.drumMute;

    const auto level = [&](double hz) {
        tvq::Rotary rotary;
        rotary.prepare(kRate);
        rotary.setSettings(s);
        rotary.reset();
        EXPECT_FLOAT_EQ(rotary.hornLevel(), c.hornLevel);
        EXPECT_FLOAT_EQ(rotary.drumLevel(), c.drumLevel);
        const Stereo out = render(rotary, s, cskl::test::sine(24000, hz, kRate, 0.3f));
        return cskl::test::rms(out.left.data() + 12000, 12000);
    };

    tvq::Settings full = s;
    full.balance = 0.0f;
    full.hornMute = full.drumMute = false;
    const double drumFull = [&] {
        tvq::Rotary rotary;
        rotary.prepare(kRate);
        rotary.setSettings(full);
        rotary.reset();
        const Stereo out = render(rotary, full, cskl::test::sine(24000, 60.0, kRate, 0.3f));
        return cskl::test::rms(out.left.data() + 12000, 12000);
    }();
    const double hornFull = [&] {
        tvq::Rotary rotary;
        rotary.prepare(kRate);
        rotary.setSettings(full);
        rotary.reset();
        const Stereo out = render(rotary, full, cskl::test::sine(24000, 3000.0, kRate, 0.3f));
        return cskl::test::rms(out.left.data() + 12000, 12000);
    }();

    EXPECT_NEAR(level(60.0) / drumFull, c.drumLevel, 0.01);
    EXPECT_NEAR(level(3000.0) / hornFull, c.hornLevel, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Levels, RotaryBalance,
                         ::testing::Values(BalanceCase{-1.0f, false, false, 1.0f, 0.0f},
                                           BalanceCase{0.0f, false, false, 1.0f, 1.0f},
                                           BalanceCase{1.0f, false, false, 0.0f, 1.0f},
                                           BalanceCase{-0.5f, false, false, 1.0f, 0.5f},
                                           BalanceCase{0.25f, false, false, 0.75f, 1.0f},
                                           BalanceCase{-3.0f, false, false, 1.0f, 0.0f},
                                           BalanceCase{0.0f, true, false, 0.0f, 1.0f},
                                           BalanceCase{0.0f, false, true, 1.0f, 0.0f}));

struct SpinCase
{
    const char* name;
    int from, to;      // speed choices
    double seconds;    // ramp time of the change
    bool horn;
};

void PrintTo(const SpinCase& c, std::ostream* os)
{
    *os << c.name;
}

class RotarySpin : public ::testing::TestWithParam<SpinCase>
{
};

// A speed change covers 95 % of the way (1 - e^-3) in its ramp time: spin-up takes the ramp
// (horn 0.8 s, drum 11 s), spin-down 1.25 times it for the horn (1.0 s) and 0.4 times for the
// drum (4.4 s).
TEST_P(RotarySpin, SpeedsFollowTheRampTimes)
{
    const SpinCase c = GetParam();
    tvq::Settings s = dryRoomSettings();
    s.speed = c.from;
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    rotary.setSettings(s);
    rotary.reset();
    const double start = c.horn ? rotary.hornRpm() : rotary.drumRpm();

    s.speed = c.to;
    tvq::Rotary target;
    target.prepare(kRate);
    target.setSettings(s);
    target.reset();
    const double end = c.horn ? target.hornRpm() : target.drumRpm();
    ASSERT_NE(start, end);

    runSilence(rotary, s, c.seconds);
    const double now = c.horn ? rotary.hornRpm() : rotary.drumRpm();
    const double covered = (now - start) / (end - start);
    EXPECT_NEAR(covered, 1.0 - std::exp(-3.0), 0.005) << c.name;

    runSilence(rotary, s, 2.0 * c.seconds);
    EXPECT_NEAR((c.horn ? rotary.hornRpm() : rotary.drumRpm()) - end, 0.0, 0.01 * std::fabs(end - start));
}

INSTANTIATE_TEST_SUITE_P(Ramps, RotarySpin,
                         ::testing::Values(SpinCase{"HornSlowToFast", 0, 2, 0.8, true},
                                           SpinCase{"HornFastToStop", 2, 1, 1.0, true},
                                           SpinCase{"HornFastToSlow", 2, 0, 1.0, true},
                                           SpinCase{"DrumSlowToFast", 0, 2, 11.0, false},
                                           SpinCase{"DrumFastToStop", 2, 1, 4.4, false},
                                           SpinCase{"DrumStopToSlow", 1, 0, 11.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rotary derives each value from the record only when the fields it depends on change, so a
// record reached one field at a time must play exactly as the same record handed over at once:
// spin-ups, microphone placements, levels, drive and output gain alike.
TEST(Rotary, RecordReachedFieldByFieldPlaysAsTheRecordHandedOverAtOnce)
{
    tvq::Settings start;
    start.room = 0.2f;
    tvq::Settings end = start;
    const std::vector<void (*)(tvq::Settings&)> changes = {
        [](tvq::Settings& s) { s.speed = 2; },           [](tvq::Settings& s) { s.drive = 0.3f; },
        [](tvq::Settings& s) { s.balance = 0.2f; },      [](tvq::Settings& s) { s.room = 0.5f; },
        [](tvq::Settings& s) { s.amount = 0.8f; },       [](tvq::Settings& s) { s.outputDb = -3.0f; },
        [](tvq::Settings& s) { s.hornSlowRpm = 50.0f; }, [](tvq::Settings& s) { s.hornFastRpm = 420.0f; },
        [](tvq::Settings& s) { s.hornRamp = 0.5f; },     [](tvq::Settings& s) { s.hornMicCm = 20.0f; },
        [](tvq::Settings& s) { s.hornMicAngle = 0.8f; }, [](tvq::Settings& s) { s.hornDirection = -1.0f; },
        [](tvq::Settings& s) { s.drumSlowRpm = 45.0f; }, [](tvq::Settings& s) { s.drumFastRpm = 380.0f; },
        [](tvq::Settings& s) { s.drumRamp = 7.0f; },     [](tvq::Settings& s) { s.drumMicCm = 50.0f; },
        [](tvq::Settings& s) { s.drumMicAngle = 0.3f; }, [](tvq::Settings& s) { s.drumDirection = 1.0f; },
    };
    tvq::Rotary stepped;
    stepped.prepare(kRate);
    stepped.setSettings(start);
    for (const auto change : changes)
    {
        change(end);
        stepped.setSettings(end);
    }
    stepped.reset();
    tvq::Rotary direct;
    direct.prepare(kRate);
    direct.setSettings(end);
    direct.reset();

    // Then both slow down, so the spin coefficients count too.
    tvq::Settings slower = end;
    slower.speed = 0;
    const std::vector<float> input = cskl::test::sine(static_cast<int>(0.25 * kRate), 220.0, kRate, 0.4f);
    for (const tvq::Settings& settings : {end, slower})
    {
        const Stereo a = render(stepped, settings, input);
        const Stereo b = render(direct, settings, input);
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            ASSERT_EQ(a.left[n], b.left[n]) << n;
            ASSERT_EQ(a.right[n], b.right[n]) << n;
        }
    }
    EXPECT_EQ(stepped.hornRpm(), direct.hornRpm());
    EXPECT_EQ(stepped.drumRpm(), direct.drumRpm());
}

// The mix with the input keeps its two gains while the amount and the output gain hold still; a
// new amount and gain, once their ramps have come to rest, mix as a rotary that had them all
// along (the amount and gain touch only the mix, so everything before it is alike).
TEST(Rotary, SteadyMixTakesTheNewAmountAndGainAfterAChange)
{
    tvq::Settings before;
    before.amount = 0.3f;
    before.outputDb = -6.0f;
    tvq::Settings after = before;
    after.amount = 0.9f;
    after.outputDb = 2.0f;
    tvq::Rotary changed, constant;
    for (auto [rotary, settings] : {std::pair{&changed, before}, std::pair{&constant, after}})
    {
        rotary->prepare(kRate);
        rotary->setSettings(settings);
        rotary->reset();
    }
    // The first gains at rest, then the change and its ramps' 30 ms and long after.
    const std::vector<float> input = cskl::test::noise(static_cast<int>(0.6 * kRate), 7u, 0.3f);
    render(changed, before, input);
    render(constant, after, input);
    render(changed, after, input);
    render(constant, after, input);
    const std::vector<float> tail(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(0.2 * kRate));
    const Stereo a = render(changed, after, tail);
    const Stereo c = render(constant, after, tail);
    // A ramp stops a few float steps short of its target, hence the small tolerance.
    EXPECT_GT(cskl::test::rms(c.left.data(), static_cast<int>(c.left.size())), 0.02);
    for (std::size_t n = 0; n < tail.size(); ++n)
    {
        ASSERT_NEAR(a.left[n], c.left[n], 1e-4) << n;
        ASSERT_NEAR(a.right[n], c.right[n], 1e-4) << n;
    }
}

TEST(Rotary, DrumTurnsAgainstTheHornAndResetStartsAtFullSpeed)
{
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    tvq::Settings s = dryRoomSettings();
    s.speed = 2;
    rotary.setSettings(s);
    rotary.reset();
    EXPECT_DOUBLE_EQ(rotary.hornRpm(), 410.0);
    EXPECT_DOUBLE_EQ(rotary.drumRpm(), -400.0);
    EXPECT_NEAR(rotary.hornAngle(), 0.3 * M_PI, 1e-12);
    EXPECT_NEAR(rotary.drumAngle(), 0.7 * M_PI, 1e-12);

    // A tenth of a second at full speed turns the horn 0.683 of a turn forward and the drum
    // 0.667 of a turn backward.
    runSilence(rotary, s, 0.1);
    const auto turns = [](double from, double to) {
        double d = (to - from) / (2.0 * M_PI);
        return d - std::floor(d);
    };
    EXPECT_NEAR(turns(0.3 * M_PI, rotary.hornAngle()), 410.0 / 60.0 * 0.1, 0.001);
    EXPECT_NEAR(turns(0.7 * M_PI, rotary.drumAngle()), 1.0 - 400.0 / 60.0 * 0.1, 0.001);
}

// At "Stop" a steady horn tone keeps a steady level; at "Fast" the turning horn sweeps it.
TEST(Rotary, SpinningHornModulatesASteadyTone)
{
    for (const int speed : {1, 2})
    {
        tvq::Settings s = dryRoomSettings();
        s.speed = speed;
        s.balance = -1.0f;
        tvq::Rotary rotary;
        rotary.prepare(kRate);
        rotary.setSettings(s);
        rotary.reset();
        const Stereo out = render(rotary, s, cskl::test::sine(48000, 2000.0, kRate, 0.3f));
        double lowest = 1e9, highest = 0.0;
        for (int w = 10; w < 90; ++w)
        {
            const double v = cskl::test::rms(out.left.data() + w * 480, 480);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        if (speed == 1)
        {
            EXPECT_LT(highest / lowest, 1.01);
        }
        else
        {
            EXPECT_GT(highest / lowest, 2.0);
        }
    }
}

TEST(Rotary, MakeUpGainIsFiniteForEveryDrive)
{
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    tvq::Settings s;
    std::vector<float> drives{-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (int i = 0; i <= 100; ++i)
        drives.push_back(0.01f * static_cast<float>(i));
    float previous = std::numeric_limits<float>::infinity();
    for (const float drive : drives)
    {
        s.drive = drive;
        rotary.setSettings(s);
        const float m = rotary.makeUpGain();
        EXPECT_TRUE(std::isfinite(m)) << drive;
        EXPECT_GT(m, 0.0f) << drive;
        if (drive >= 0.0f && drive <= 1.0f)
        {
            EXPECT_LE(m, previous) << "more drive needs less make-up, drive " << drive;
            previous = m;
        }
    }
}

// The make-up a drive gets is the measurement through both stages at that drive's gains, to a
// few parts in a million over the whole range, densely sampled between the steps of any grid.
TEST(Rotary, MakeUpGainFollowsTheMeasurement)
{
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    tvq::Settings s;
    double worst = 0.0;
    for (int i = 0; i <= 10007; ++i)
    {
        const float drive = static_cast<float>(i) / 10007.0f;
        s.drive = drive;
        rotary.setSettings(s);
        const auto preGain = static_cast<float>(std::pow(10.0, 14.0 * std::pow(drive, 1.3) / 20.0));
        const auto postGain = static_cast<float>(std::pow(10.0, 4.0 * drive / 20.0));
        const double measured = tvq::TubeAmp::makeUpGain(preGain, postGain);
        worst = std::max(worst, std::abs(rotary.makeUpGain() / measured - 1.0));
    }
    EXPECT_LT(worst, 1e-6);
    for (const float drive : {0.0f, 0.25f, 1.0f})
    {
        s.drive = drive;
        rotary.setSettings(s);
        const auto preGain = static_cast<float>(std::pow(10.0, 14.0 * std::pow(drive, 1.3) / 20.0));
        const auto postGain = static_cast<float>(std::pow(10.0, 4.0 * drive / 20.0));
        EXPECT_EQ(rotary.makeUpGain(), tvq::TubeAmp::makeUpGain(preGain, postGain)) << drive;
    }
}

// The make-up keeps a moderate tone at a similar loudness whatever the drive, and at full drive
// the output stays bounded however loud the input.
TEST(Rotary, FullDriveOutputIsBounded)
{
    const auto loudness = [](float drive, float amplitude) {
        tvq::Settings s;
        s.drive = drive;
        s.speed = 2;
        tvq::Rotary rotary;
        rotary.prepare(kRate);
        rotary.setSettings(s);
        rotary.reset();
        const Stereo out = render(rotary, s, cskl::test::noise(48000, 21u, amplitude));
        EXPECT_TRUE(cskl::test::allFinite(out.left.data(), 48000));
        EXPECT_TRUE(cskl::test::allFinite(out.right.data(), 48000));
        return std::max(cskl::test::peak(out.left.data(), 48000), cskl::test::peak(out.right.data(), 48000));
    };
    const float quiet = loudness(0.0f, 0.3f);
    const float driven = loudness(1.0f, 0.3f);
    EXPECT_GT(driven, 0.5f * quiet);
    EXPECT_LT(driven, 2.0f * quiet);
    for (const float amplitude : {1.0f, 10.0f, 1.0e4f, 1.0e30f})
        EXPECT_LT(loudness(1.0f, amplitude), 1.5f) << amplitude;
}

TEST(Rotary, UsableAfterResetWithoutSettings)
{
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    rotary.reset();
    std::vector<float> left = cskl::test::noise(4800, 4u, 0.5f), right = left;
    rotary.process(left.data(), right.data(), left.data(), right.data(), 4800);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 4800));
    EXPECT_GT(cskl::test::rms(left.data(), 4800), 0.01);
    EXPECT_LT(cskl::test::peak(left.data(), 4800), 2.0f);
}

// The preamp's bias is taken out again, so silence in stays exact silence out, even driven hard
// and with the room on.
TEST(Rotary, SilenceStaysSilent)
{
    tvq::Settings s;
    s.drive = 1.0f;
    s.room = 1.0f;
    s.speed = 2;
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    rotary.setSettings(s);
    rotary.reset();
    const Stereo out = render(rotary, s, cskl::test::silence(9600));
    EXPECT_EQ(cskl::test::peak(out.left.data(), 9600), 0.0f);
    EXPECT_EQ(cskl::test::peak(out.right.data(), 9600), 0.0f);
}

TEST(Rotary, MonoOutputIsTheMeanOfBothMicrophones)
{
    tvq::Settings s;
    s.speed = 2;
    s.room = 0.5f;
    const std::vector<float> input = cskl::test::noise(4800, 8u, 0.5f);

    tvq::Rotary stereo;
    stereo.prepare(kRate);
    stereo.setSettings(s);
    stereo.reset();
    std::vector<float> left(input.size()), right(input.size());
    stereo.process(input.data(), nullptr, left.data(), right.data(), 4800);

    tvq::Rotary mono;
    mono.prepare(kRate);
    mono.setSettings(s);
    mono.reset();
    std::vector<float> single = input;
    mono.process(single.data(), nullptr, single.data(), nullptr, 4800);

    for (std::size_t n = 0; n < input.size(); ++n)
        ASSERT_FLOAT_EQ(single[n], 0.5f * (left[n] + right[n])) << n;
}

// Random sub-block lengths, changing settings and loud input: always finite, never allocating.
TEST(Rotary, RandomBlocksAndSettingsStayFiniteWithoutAllocation)
{
    tvq::Rotary rotary;
    rotary.prepare(44100.0);
    rotary.reset();
    std::mt19937 random(17u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::vector<float> input = cskl::test::noise(44100 * 2, 12u, 4.0f);
    std::vector<float> left(input.size()), right(input.size());

    cskl::test::AllocationGuard guard;
    std::size_t start = 0;
    while (start < input.size())
    {
        tvq::Settings s;
        s.speed = static_cast<int>(random() % 3);
        s.drive = unit(random);
        s.balance = 2.0f * unit(random) - 1.0f;
        s.room = unit(random);
        s.amount = unit(random);
        s.hornMicAngle = unit(random);
        s.drumMicAngle = unit(random);
        rotary.setSettings(s);
        const std::size_t count = std::min<std::size_t>(1 + random() % 32, input.size() - start);
        rotary.process(input.data() + start, input.data() + start, left.data() + start, right.data() + start,
                       static_cast<int>(count));
        start += count;
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), static_cast<int>(left.size())));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), static_cast<int>(right.size())));
}

} // namespace
