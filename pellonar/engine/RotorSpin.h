#pragma once

#include "RotaryFilters.h" // kPi
#include "lanes/Targets.h" // PLN_BUILD_INLINE

#include <cmath>

namespace tvq
{

// One rotor's spin over a chunk: its angle (radians 0..2*pi) and speed (rpm), the speed's target
// and its per-sample coefficients toward it (down when slowing or reversing, else up).
struct RotorSpin
{
    double angle;
    double speed;
    double target;
    double up;
    double down;
};

// The speed one sample later: it moves toward the target by the down coefficient when slowing or
// reversing, else by the up one.
PLN_BUILD_INLINE double nextRotorSpeed(double speed, double target, double up, double down)
{
    const bool slowing = target * speed < 0.0 || std::fabs(target) <= std::fabs(speed);
    return speed + (target - speed) * (slowing ? down : up);
}

// Keeps an angle within 0..2*pi.
PLN_BUILD_INLINE void wrapRotorAngle(double& angle)
{
    constexpr double kTurn = 2.0 * kPi;
    if (angle >= kTurn || angle < 0.0) [[unlikely]]
    {
        angle = std::fmod(angle, kTurn);
        if (angle < 0.0)
            angle += kTurn;
    }
}

// Both rotors one sample at a time, so that a loop can run other chains of dependent steps beside
// theirs: each sample the speed moves toward its target (while it differs from it), then the angle
// advances by speed * radiansPerRpm, and the angle as a float goes to the rotor's `angles`. A speed
// update that leaves the speed as it is (it has arrived, or its step rounds away short of the
// target) leaves it so every later sample too, since target and coefficients stay: from then on
// the rotor is steady and only its angle moves.
class RotorPairSpin
{
public:
    RotorPairSpin(RotorSpin& first, float* firstAngles, RotorSpin& second, float* secondAngles, double radiansPerRpm)
        : first(first), second(second), firstAngles(firstAngles), secondAngles(secondAngles),
          radiansPerRpm(radiansPerRpm), angle0(first.angle), speed0(first.speed), angle1(second.angle),
          speed1(second.speed)
    {
    }

    // Sample n; inlined into the loop of each processor family's build.
    PLN_BUILD_INLINE void step(int n)
    {
        if (!steady0)
            steady0 = arrived(speed0, first);
        if (!steady1)
            steady1 = arrived(speed1, second);
        angle0 += speed0 * radiansPerRpm;
        wrapRotorAngle(angle0);
        firstAngles[n] = static_cast<float>(angle0);
        angle1 += speed1 * radiansPerRpm;
        wrapRotorAngle(angle1);
        secondAngles[n] = static_cast<float>(angle1);
    }

    // After the samples 0..count-1: the lanes from `count` up to `end` repeat the last angle, and
    // the rotors take their angles and speeds.
    void finish(int count, int end)
    {
        for (int n = count; n < end; ++n)
        {
            firstAngles[n] = static_cast<float>(angle0);
            secondAngles[n] = static_cast<float>(angle1);
        }
        first.angle = angle0;
        first.speed = speed0;
        second.angle = angle1;
        second.speed = speed1;
    }

private:
    static PLN_BUILD_INLINE bool arrived(double& speed, const RotorSpin& rotor)
    {
        if (speed == rotor.target)
            return true;
        const double next = nextRotorSpeed(speed, rotor.target, rotor.up, rotor.down);
        if (next == speed)
            return true;
        speed = next;
        return false;
    }

    RotorSpin& first;
    RotorSpin& second;
    float* const firstAngles;
    float* const secondAngles;
    const double radiansPerRpm;
    double angle0, speed0, angle1, speed1;
    bool steady0 = false, steady1 = false;
};

// Both rotors over `count` samples in one loop (see RotorPairSpin), their chains overlapping. The
// lanes from `count` up to `end` repeat the last angle.
inline void spinRotors(RotorSpin& first, float* firstAngles, RotorSpin& second, float* secondAngles,
                       double radiansPerRpm, int count, int end)
{
    RotorPairSpin spin(first, firstAngles, second, secondAngles, radiansPerRpm);
    for (int n = 0; n < count; ++n)
        spin.step(n);
    spin.finish(count, end);
}

} // namespace tvq
