/*
 * Drives the rotor module with noise or silence and checks its output and its rotors' speeds. A
 * small rig owns the module, its settings and the moment, and processes buffers in place while
 * moving the clock on. The start and end levels handed to a run decide whether the module sleeps,
 * wakes or fades. Waking resets the inner rotary, so tests that need a known rotor speed or angle
 * set the settings first and then make the first run with a level above zero.
 */
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/RotorModule.h"
#include "pellonar/engine/Settings.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 32;

// The settings and the moment stay open to the tests, which change them between runs; the next run
// passes them on to the module.
struct RotorRig
{
    std::unique_ptr<pln::RotorState> rotor = std::make_unique<pln::RotorState>();
    pln::Settings settings;
    pln::Moment moment;

    RotorRig() { rotor->prepare(kRate); }

    void run(float* left, float* right, int count, float levelStart, float levelEnd)
    {
        rotor->run(settings, left, right, count, moment, levelStart, levelEnd);
        // The clock moves after the run, so the module is given the time at which the block
        // starts. A count of 0 leaves the time where it is.
        moment.seconds += count / kRate;
    }

    // Runs whole sub-blocks at a steady level.
    void render(std::vector<float>& left, std::vector<float>& right, float level)
    {
        for (std::size_t start = 0; start < left.size(); start += kSubBlock)
        {
            // The last sub-block is cut to what is left, so a length that is not a multiple of 32
            // never reads past the end.
            const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, left.size() - start));
            run(left.data() + start, right.data() + start, count, level, level);
        }
    }
};

TEST(RotorModule, OffDelaysBothChannelsByExactlyFourSamples)
{
    RotorRig rig;
    const std::vector<float> inLeft = cskl::test::noise(4800, 1u), inRight = cskl::test::noise(4800, 2u);
    std::vector<float> left = inLeft, right = inRight;
    // Random sub-block lengths, including empty ones, never change the delay.
    std::mt19937 random(3u);
    std::size_t start = 0;
    while (start < left.size())
    {
        // Gives 0 to 32 samples. An empty block leaves start where it is and the loop simply draws
        // again.
        const int count = static_cast<int>(std::min<std::size_t>(random() % 33, left.size() - start));
        rig.run(left.data() + start, right.data() + start, count, 0.0f, 0.0f);
        start += static_cast<std::size_t>(count);
    }
    for (std::size_t n = 0; n < left.size(); ++n)
    {
        // The first four outputs are the zeros of the latency lines; from then on the match must
        // be exact, so output 4 is input 0.
        ASSERT_EQ(left[n], n >= 4 ? inLeft[n - 4] : 0.0f) << n;
        ASSERT_EQ(right[n], n >= 4 ? inRight[n - 4] : 0.0f) << n;
    }
    EXPECT_TRUE(rig.rotor->asleep);
}

// Fully on, the module outputs 0.6 times the rotary speaker's output; waking resets the rotary
// so a stand-alone rotary with the same record, reset, gives the same sound.
TEST(RotorModule, OnIsTheRotarySoundAtSixTenths)
{
    RotorRig rig;
    rig.settings.rotorSpeed = 2;
    rig.settings.rotorDrive = 0.7f;
    rig.settings.rotorBalance = -0.3f;
    const std::vector<float> inLeft = cskl::test::noise(9600, 5u, 0.5f), inRight = cskl::test::noise(9600, 6u, 0.5f);
    std::vector<float> left = inLeft, right = inRight;
    rig.render(left, right, 1.0f);

    tvq::Settings record;
    record.speed = 2;
    record.drive = 0.7f;
    record.balance = -0.3f;
    // The rig leaves its room setting alone, so the stand-alone record has to name the amount the
    // module ends up with.
    record.room = 0.2f;
    tvq::Rotary rotary;
    rotary.prepare(kRate);
    rotary.setSettings(record);
    rotary.reset();
    std::vector<float> wetLeft(inLeft.size()), wetRight(inRight.size());
    // The whole signal goes through in one call while the rig used blocks of 32, so the comparison
    // also needs the rotary's sound not to depend on the block size, within the tolerance.
    rotary.process(inLeft.data(), inRight.data(), wetLeft.data(), wetRight.data(), static_cast<int>(inLeft.size()));

    for (std::size_t n = 0; n < left.size(); ++n)
    {
        ASSERT_NEAR(left[n], 0.6f * wetLeft[n], 1e-6f) << n;
        ASSERT_NEAR(right[n], 0.6f * wetRight[n], 1e-6f) << n;
    }
    // The display is the horn's angle as a fraction of a turn, hence the division by two pi.
    EXPECT_NEAR(rig.rotor->display, rotary.hornAngle() / (2.0 * M_PI), 1e-6);
}

TEST(RotorModule, FadingInStartsOnTheDelayedDryAndGrowsTheWetLinearly)
{
    RotorRig rig;
    const std::vector<float> in = cskl::test::noise(64, 8u);
    std::vector<float> left = in, right = in;
    rig.run(left.data(), right.data(), 32, 0.0f, 0.0f);       // off: the latency lines fill
    rig.run(left.data() + 32, right.data() + 32, 32, 0.0f, 1.0f); // fades in
    EXPECT_EQ(left[32], in[28]);                              // weight 0: the dry, 4 samples late
    EXPECT_EQ(right[32], in[28]);
    // One sample into the ramp the wet already has some weight, so the output is no longer the
    // bare delayed dry.
    EXPECT_NE(left[33], in[29]);
}

// Waking resets the rotary: the rotors start at full target speed without spin-up, from their
// start angles; going off clears nothing, and waking again resets again.
TEST(RotorModule, WakingResetsTheRotorsToTheirTargetSpeeds)
{
    RotorRig rig;
    rig.settings.rotorSpeed = 2;
    std::vector<float> buffer(kSubBlock, 0.0f), other(kSubBlock, 0.0f);
    rig.run(buffer.data(), other.data(), 0, 0.0f, 1.0f); // count 0 wakes and hands the record over
    EXPECT_FALSE(rig.rotor->asleep);
    EXPECT_DOUBLE_EQ(rig.rotor->rotary.hornRpm(), 410.0);
    EXPECT_DOUBLE_EQ(rig.rotor->rotary.drumRpm(), -400.0);
    EXPECT_NEAR(rig.rotor->display, 0.15, 1e-6); // horn at 0.3 pi

    rig.settings.rotorSpeed = 1;
    // 300 blocks of 32 samples are 0.2 seconds, long enough for the horn to have left 410 and too
    // short for it to stop.
    for (int i = 0; i < 300; ++i)
        rig.run(buffer.data(), other.data(), kSubBlock, 1.0f, 1.0f);
    const double slowing = rig.rotor->rotary.hornRpm();
    EXPECT_LT(slowing, 410.0);
    EXPECT_GT(slowing, 0.0);

    rig.run(buffer.data(), other.data(), kSubBlock, 0.0f, 0.0f);
    EXPECT_EQ(rig.rotor->rotary.hornRpm(), slowing); // off: nothing is cleared or run

    rig.settings.rotorSpeed = 2;
    rig.run(buffer.data(), other.data(), kSubBlock, 1.0f, 1.0f);
    // A ramp from the slowed speed would not arrive within 32 samples; being at 410 at once shows
    // that waking reset the rotors.
    EXPECT_NEAR(rig.rotor->rotary.hornRpm(), 410.0, 1e-9);
}

// One disturbance and the range its speed factor must stay in, where 1 is the undisturbed speed.
// Equal bounds, as for the kicks, demand one fixed factor: kick 0.5 gives 0.6, so 246 rpm for the
// horn.
struct SpeedCase
{
    const char* name;
    float kick, kaputt;
    double factorLow, factorHigh; // the rotors' speed factor s
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SpeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RotorSpeed : public ::testing::TestWithParam<SpeedCase>
{
};

// A kick slows both rotors (to a fifth at kick 1); kaputt lets their speeds wander by up to 35 %.
TEST_P(RotorSpeed, KickAndKaputtScaleBothRotors)
{
    const SpeedCase c = GetParam();
    double lowest = 1e9, highest = 0.0;
    for (int step = 0; step < 200; ++step)
    {
        // A fresh rig at each step makes the run below a waking one, so the rotors take the
        // disturbed speed at once and no ramp blurs the reading. The steps sample the wander at
        // times from 0 to about 74 seconds.
        RotorRig rig;
        rig.settings.rotorSpeed = 2;
        rig.moment.kickLevel = c.kick;
        rig.moment.kaputt = c.kaputt;
        rig.moment.seed = 1234;
        rig.moment.seconds = 0.37 * step;
        std::vector<float> buffer(1, 0.0f), other(1, 0.0f);
        rig.run(buffer.data(), other.data(), 0, 1.0f, 1.0f);
        const double horn = rig.rotor->rotary.hornRpm() / 410.0;
        // The drum turns the other way and its rpm is negative; the sign is flipped so that both
        // factors can be compared.
        const double drum = -rig.rotor->rotary.drumRpm() / 400.0;
        ASSERT_NEAR(horn, drum, 1e-6);
        lowest = std::min(lowest, horn);
        highest = std::max(highest, horn);
    }
    EXPECT_GE(lowest, c.factorLow - 1e-6) << c.name;
    EXPECT_LE(highest, c.factorHigh + 1e-6) << c.name;
    if (c.kaputt > 0.0f)
    {
        // The spread must exceed half the allowed range, for full kaputt 0.5 * (1.35 - 0.65) =
        // 0.35; otherwise a constant factor of 1 would pass the bounds.
        EXPECT_GT(highest - lowest, 0.5 * (c.factorHigh - c.factorLow)) << c.name; // it does wander
    }
}

// The last argument turns each name into the test's suffix, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Disturbance, RotorSpeed,
                         ::testing::Values(SpeedCase{"Calm", 0.0f, 0.0f, 1.0, 1.0},
                                           SpeedCase{"FullKick", 1.0f, 0.0f, 0.2, 0.2},
                                           SpeedCase{"HalfKick", 0.5f, 0.0f, 0.6, 0.6},
                                           SpeedCase{"Kaputt", 0.0f, 1.0f, 0.65, 1.35}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RotorModule, KaputtAddsDriveAndMonoBlocksUseTheLeftChannel)
{
    RotorRig rig;
    rig.settings.rotorDrive = 0.8f;
    rig.moment.kaputt = 1.0f;
    std::vector<float> left = cskl::test::noise(4800, 9u, 0.5f);
    // 4800 is a multiple of 32, so full blocks end exactly at the end of the buffer.
    for (std::size_t start = 0; start < left.size(); start += kSubBlock)
        rig.run(left.data() + start, nullptr, kSubBlock, 1.0f, 1.0f);
    EXPECT_EQ(rig.rotor->record.drive, 1.0f); // 0.8 + 0.4 clamped
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 4800));
    EXPECT_GT(cskl::test::rms(left.data() + 2400, 2400), 0.01);
}

TEST(RotorModule, RandomBlocksAndSettingsStayFiniteWithoutAllocation)
{
    RotorRig rig;
    std::mt19937 random(11u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> left = cskl::test::noise(96000, 1u, 4.0f), right = cskl::test::noise(96000, 2u, 4.0f);

    // The guard starts after the rig and the signals are built, so their own allocations stay out
    // of the count.
    cskl::test::AllocationGuard guard;
    std::size_t start = 0;
    while (start < left.size())
    {
        const int count = static_cast<int>(std::min<std::size_t>(random() % 33, left.size() - start));
        // The cast comes before the subtraction, so the choice runs from -1 to 3 instead of
        // wrapping round as unsigned.
        rig.settings.rotorSpeed = static_cast<int>(random() % 5) - 1; // includes out-of-range choices
        rig.settings.rotorDrive = unit(random);
        rig.settings.rotorBalance = 3.0f * unit(random) - 1.5f;
        rig.moment.kaputt = unit(random);
        rig.moment.kickLevel = unit(random);
        const float level = static_cast<float>(random() % 3) * 0.5f;
        // The level runs 0 to 1, stays at 0.5 or runs 1 to 0. Blocks are drawn independently, so a
        // level may also jump between two of them.
        rig.run(left.data() + start, right.data() + start, count, level, 1.0f - level);
        start += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 96000));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), 96000));
}

} // namespace
