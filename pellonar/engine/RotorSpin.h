#pragma once

#include "RotaryFilters.h" // kPi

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
inline double nextRotorSpeed(double speed, double target, double up, double down)
{
    const bool slowing = target * speed < 0.0 || std::fabs(target) <= std::fabs(speed);
    return speed + (target - speed) * (slowing ? down : up);
}

// Keeps an angle within 0..2*pi.
inline void wrapRotorAngle(double& angle)
{
    constexpr double kTurn = 2.0 * kPi;
    if (angle >= kTurn || angle < 0.0) [[unlikely]]
    {
        angle = std::fmod(angle, kTurn);
        if (angle < 0.0)
            angle += kTurn;
    }
}

// Both rotors over `count` samples, one loop taking both so that their chains overlap: each sample
// the speed moves toward its target (while it differs from it), then the angle advances by speed *
// radiansPerRpm, and the angle as a float goes to `angles`. A speed update that leaves the speed
// as it is (it has arrived, or its step rounds away short of the target) leaves it so every later
// sample too, since target and coefficients stay: from then on the rotor takes the steady path,
// where only the angle moves, by the same step every sample. The lanes from `count` up to `end`
// repeat the last angle.
inline void spinRotors(RotorSpin& first, float* firstAngles, RotorSpin& second, float* secondAngles,
                       double radiansPerRpm, int count, int end)
{
    double angle0 = first.angle, speed0 = first.speed;
    double angle1 = second.angle, speed1 = second.speed;
    const auto arrived = [](double& speed, const RotorSpin& rotor) {
        if (speed == rotor.target)
            return true;
        const double next = nextRotorSpeed(speed, rotor.target, rotor.up, rotor.down);
        if (next == speed)
            return true;
        speed = next;
        return false;
    };
    int n = 0;
    bool steady0 = false, steady1 = false;
    for (; n < count && !(steady0 && steady1); ++n)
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
    const double step0 = speed0 * radiansPerRpm;
    const double step1 = speed1 * radiansPerRpm;
    for (; n < count; ++n)
    {
        angle0 += step0;
        wrapRotorAngle(angle0);
        firstAngles[n] = static_cast<float>(angle0);
        angle1 += step1;
        wrapRotorAngle(angle1);
        secondAngles[n] = static_cast<float>(angle1);
    }
    for (n = count; n < end; ++n)
    {
        firstAngles[n] = static_cast<float>(angle0);
        secondAngles[n] = static_cast<float>(angle1);
    }
    first.angle = angle0;
    first.speed = speed0;
    second.angle = angle1;
    second.speed = speed1;
}

} // namespace tvq
