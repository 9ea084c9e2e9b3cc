// The rotors' spin, both in one loop and steady once the speed stops moving, against the plain
// loop sample by sample for each rotor alone (kept here as it was): the angles must be identical.
#include "pellonar/engine/RotorSpin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double kTwoPi = 2.0 * tvq::kPi;

// The plain loop: while the speed differs from the target it moves toward it every sample.
void plainSpin(double& angleState, double& speedState, double target, double up, double down, double radiansPerRpm,
               float* angles, int count, int end)
{
    double angle = angleState, speed = speedState;
    const auto wrap = [&angle]() {
        if (angle >= kTwoPi || angle < 0.0)
        {
            angle = std::fmod(angle, kTwoPi);
            if (angle < 0.0)
                angle += kTwoPi;
        }
    };
    for (int n = 0; n < count; ++n)
    {
        if (speed != target)
        {
            const bool slowing = target * speed < 0.0 || std::fabs(target) <= std::fabs(speed);
            speed += (target - speed) * (slowing ? down : up);
        }
        angle += speed * radiansPerRpm;
        wrap();
        angles[n] = static_cast<float>(angle);
    }
    for (int n = count; n < end; ++n)
        angles[n] = static_cast<float>(angle);
    angleState = angle;
    speedState = speed;
}

double coefficient(double seconds, double rate)
{
    return 1.0 - std::exp(-3.0 / (std::max(seconds, 0.02) * rate));
}

struct Stage
{
    int samples;
    double firstTarget, secondTarget;
};

struct Outcome
{
    double firstSpeed, secondSpeed;
};

// Runs the stages in chunks of 1..32 samples through both and compares every angle.
Outcome compare(double rate, double firstUp, double firstDown, double secondUp, double secondDown, double firstSpeed,
                double secondSpeed, const std::vector<Stage>& stages)
{
    const double radiansPerRpm = kTwoPi / (60.0 * rate);
    tvq::RotorSpin first{0.3 * tvq::kPi, firstSpeed, 0.0, firstUp, firstDown};
    tvq::RotorSpin second{0.7 * tvq::kPi, secondSpeed, 0.0, secondUp, secondDown};
    double plainAngle0 = first.angle, plainSpeed0 = first.speed, plainAngle1 = second.angle, plainSpeed1 = second.speed;
    std::mt19937 random(17u);
    float angles0[40], angles1[40], plain0[40], plain1[40];
    long long at = 0;
    for (const Stage& stage : stages)
    {
        first.target = stage.firstTarget;
        second.target = stage.secondTarget;
        for (int done = 0; done < stage.samples;)
        {
            const int count = std::min(1 + static_cast<int>(random() % 32), stage.samples - done);
            const int end = (count + 7) / 8 * 8;
            tvq::spinRotors(first, angles0, second, angles1, radiansPerRpm, count, end);
            plainSpin(plainAngle0, plainSpeed0, stage.firstTarget, firstUp, firstDown, radiansPerRpm, plain0, count, end);
            plainSpin(plainAngle1, plainSpeed1, stage.secondTarget, secondUp, secondDown, radiansPerRpm, plain1, count, end);
            for (int n = 0; n < end; ++n)
            {
                EXPECT_EQ(angles0[n], plain0[n]) << "sample " << at + n;
                EXPECT_EQ(angles1[n], plain1[n]) << "sample " << at + n;
                if (angles0[n] != plain0[n] || angles1[n] != plain1[n])
                    return {};
            }
            EXPECT_EQ(first.angle, plainAngle0);
            EXPECT_EQ(first.speed, plainSpeed0);
            EXPECT_EQ(second.angle, plainAngle1);
            EXPECT_EQ(second.speed, plainSpeed1);
            if (first.speed != plainSpeed0 || second.speed != plainSpeed1)
                return {};
            done += count;
            at += count;
        }
    }
    return {plainSpeed0, plainSpeed1};
}

TEST(RotorSpin, RampsThatSettleShortOfTheTargetGiveTheSameAngles)
{
    const double rate = 48000.0;
    // Horn and drum spin-up from their slow speeds, long enough for the speed to stop moving.
    const Outcome outcome = compare(rate, coefficient(0.8, rate), coefficient(1.0, rate), coefficient(5.5, rate),
                                    coefficient(2.2, rate), 40.0, 36.0, {{12 * 48000, 342.0, 300.0}});
    // The ramps do stop short of their targets (else this case would not be the one it is meant to be).
    EXPECT_NE(outcome.firstSpeed, 342.0);
    EXPECT_NE(outcome.secondSpeed, 300.0);
    EXPECT_EQ(tvq::nextRotorSpeed(outcome.firstSpeed, 342.0, coefficient(0.8, rate), coefficient(1.0, rate)), outcome.firstSpeed);
}

TEST(RotorSpin, RampsThatReachTheTargetGiveTheSameAngles)
{
    // A coefficient of 1 lands on the target at once; the shortest ramp time in a few samples.
    const double rate = 44100.0;
    const Outcome outcome = compare(rate, 1.0, 1.0, coefficient(0.02, rate), coefficient(0.02, rate), 40.0, 0.0,
                                    {{300, 342.0, 342.0}, {4000, -40.0, 0.0}});
    EXPECT_EQ(outcome.firstSpeed, -40.0);
}

TEST(RotorSpin, ReversingAndTargetsChangedMidwayGiveTheSameAngles)
{
    const double rate = 48000.0;
    compare(rate, coefficient(0.8, rate), coefficient(1.0, rate), coefficient(5.5, rate), coefficient(2.2, rate), 342.0,
            -300.0,
            {{30000, -40.0, 36.0},   // both reverse
             {12345, 0.0, 300.0},    // stop midway
             {7000, 342.0, -36.0},   // and turn again before arriving
             {300000, 342.0, -36.0}, // long enough to stop moving
             {5000, -342.0, 0.0}});
}

} // namespace
