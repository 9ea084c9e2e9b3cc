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

// Rotors over `count` samples, one loop taking them all so that their chains overlap (the two of
// a rotary, or the four of the engine's two rotaries): each sample the speed moves toward its
// target (while it differs from it), then the angle advances by speed * radiansPerRpm, and the
// angle as a float goes to `angles`. A speed update that leaves the speed as it is (it has arrived,
// or its step rounds away short of the target) leaves it so every later sample too, since target
// and coefficients stay: from then on the rotor takes the steady path, where only the angle moves,
// by the same step every sample. The lanes from `count` up to `end` repeat the last angle. Each
// rotor gets exactly what a loop of its own would give it.
template <int N>
inline void spinRotorSet(RotorSpin* const (&rotors)[N], float* const (&angles)[N], const double (&radiansPerRpm)[N],
                         int count, int end)
{
    double angle[N], speed[N];
    bool steady[N];
    for (int r = 0; r < N; ++r)
    {
        angle[r] = rotors[r]->angle;
        speed[r] = rotors[r]->speed;
        steady[r] = false;
    }
    const auto arrived = [](double& value, const RotorSpin& rotor) {
        if (value == rotor.target)
            return true;
        const double next = nextRotorSpeed(value, rotor.target, rotor.up, rotor.down);
        if (next == value)
            return true;
        value = next;
        return false;
    };
    const auto allSteady = [&steady]() {
        bool all = true;
        for (int r = 0; r < N; ++r)
            all = all && steady[r];
        return all;
    };
    int n = 0;
    for (; n < count && !allSteady(); ++n)
    {
#pragma GCC unroll 4
        for (int r = 0; r < N; ++r)
        {
            if (!steady[r])
                steady[r] = arrived(speed[r], *rotors[r]);
            angle[r] += speed[r] * radiansPerRpm[r];
            wrapRotorAngle(angle[r]);
            angles[r][n] = static_cast<float>(angle[r]);
        }
    }
    double step[N];
    for (int r = 0; r < N; ++r)
        step[r] = speed[r] * radiansPerRpm[r];
    for (; n < count; ++n)
    {
#pragma GCC unroll 4
        for (int r = 0; r < N; ++r)
        {
            angle[r] += step[r];
            wrapRotorAngle(angle[r]);
            angles[r][n] = static_cast<float>(angle[r]);
        }
    }
    for (int r = 0; r < N; ++r)
    {
        for (n = count; n < end; ++n)
            angles[r][n] = static_cast<float>(angle[r]);
        rotors[r]->angle = angle[r];
        rotors[r]->speed = speed[r];
    }
}

// Both rotors of one rotary.
inline void spinRotors(RotorSpin& first, float* firstAngles, RotorSpin& second, float* secondAngles,
                       double radiansPerRpm, int count, int end)
{
    spinRotorSet<2>({&first, &second}, {firstAngles, secondAngles}, {radiansPerRpm, radiansPerRpm}, count, end);
}

} // namespace tvq
