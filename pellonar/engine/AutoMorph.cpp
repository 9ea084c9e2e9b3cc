/*
 * Moves the morph position once per sub-block. Each call to advance first picks a motion and a
 * target, from the parameter, a pinned side or the cycle clock, then brings morphPos there by a
 * snap, a glide or an exponential follow. Pin, clock and glide state carry over between calls, so
 * calls must come in playback order, with reset before a fresh start.
 */
#include "AutoMorph.h"

#include "Law.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{

namespace
{
float smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}
} // namespace

void AutoMorph::reset(float morph)
{
    morphPos = std::clamp(morph, 0.0f, 1.0f);
    snapMorph = true;
}

float AutoMorph::cycleTarget(int shape, double c, double cycleSeconds)
{
    // A full swing takes two glides: c = 0 gives 0, c = 1 gives 1, c = 2 gives 0 again. The ramp
    // below repeats every glide.
    if (shape != 1) // Swing: A at even c, B at odd c
        return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * c));

    // Ramp: a linear climb to B, a smooth return to A of about 120 ms, then A for about 30 ms.
    const double d = std::max(cycleSeconds, 0.01);
    // The caps leave the climb at least 0.75 of short cycles. With d = 2 s, fall is 0.06, rest
    // 0.015 and rise 0.925.
    const double fall = std::min(0.12 / d, 0.18);
    const double rest = std::min(0.03 / d, 0.07);
    const double rise = 1.0 - fall - rest;
    // floor keeps f in 0..1 before the origin too: c = -0.25 gives 0.75.
    const double f = c - std::floor(c);
    if (f < rise)
        return static_cast<float>(f / rise);
    return 1.0f - smoothstep(static_cast<float>(std::min(1.0, (f - rise) / fall)));
}

void AutoMorph::advance(const Settings& settings, const MorphTime& time, std::atomic<int>& autoPin,
                        std::atomic<bool>& autoPaused, double autoOrigin, int n, double sampleRate)
{
    const double t = n / sampleRate;
    const double tempo = time.tempo;
    float target = 0.0f;
    int motion = kManual;

    if (!settings.morphAuto)
    {
        // Dropping pin and pause here means that auto mode later starts unpinned and running.
        // freeClock is left alone.
        autoPin.store(-1, std::memory_order_relaxed);
        autoPaused.store(false, std::memory_order_relaxed);
        lastPin = -1;
        autoMode = kManual;
        target = std::clamp(settings.morph, 0.0f, 1.0f);
    }
    else
    {
        const double glideQuarters =
            time.barQuarters * law::kMorphBars[std::clamp(settings.morphBars, 0, 6)];
        const double glideSeconds = settings.morphSeconds < 0.1f ? 0.1 : std::min(double(settings.morphSeconds), 30.0);

        const int pinValue = autoPin.load(std::memory_order_relaxed);
        const int pin = pinValue < 0 ? -1 : (pinValue == 0 ? 0 : 1);

        bool pinned = false;
        if (time.rolling)
        {
            autoPaused.store(false, std::memory_order_relaxed);
            motion = kRolling;
            // The host position is that of the block start, so the sub-block offset is added in
            // quarters: 480 samples at 120 bpm and 48 kHz add 0.02.
            const double p = time.hostPpq + time.blockOffset * tempo / 60.0 / sampleRate;
            freeClock = {p, p * 60.0 / tempo};
        }
        else if (autoPaused.load(std::memory_order_relaxed) || !time.ppqKnown)
        {
            if (pin >= 0)
            {
                // freeClock stands still while pinned here; lastPin remembers the side to resume
                // from.
                lastPin = pin;
                pinned = true;
            }
            else
            {
                // Resume where a pinned side stood, else run on from the free clock.
                const Clock base = lastPin >= 0 ? Clock{autoOrigin + lastPin * glideQuarters,
                                                        autoOrigin * 60.0 / tempo + lastPin * glideSeconds}
                                                : freeClock;
                // Both units advance, so switching morphSync finds either one current. lastPin
                // becomes -1 below, so the restart from a pinned side happens once.
                freeClock = {base.quarters + t * tempo / 60.0, base.seconds + t};
                motion = kFreeClock;
            }
        }
        else
        {
            // Stopped at a known position, the cycle follows the host's playhead.
            motion = kHeldAtPosition;
            freeClock = {time.hostPpq, time.hostPpq * 60.0 / tempo};
        }

        if (!pinned)
        {
            autoMode = motion;
            lastPin = pin;
            pinned = pin >= 0;
        }

        if (pinned)
        {
            target = static_cast<float>(pin);
            motion = kPinnedA + pin;
            autoMode = motion;
        }
        else
        {
            // With glides of 4 quarters, 6 quarters past the origin is c = 1.5.
            const double c = settings.morphSync == 0 ? (freeClock.quarters - autoOrigin) / glideQuarters
                                                     : (freeClock.seconds - autoOrigin * 60.0 / tempo) / glideSeconds;
            const double cycleSeconds = settings.morphSync == 0 ? glideQuarters * 60.0 / tempo : glideSeconds;
            target = cycleTarget(settings.morphShape, c, cycleSeconds);
        }
    }

    if (snapMorph)
    {
        // In manual mode morphPos already holds the value from reset.
        if (settings.morphAuto)
            morphPos = target;
        glideMode = motion;
        glideProgress = 1.0f;
        snapMorph = false;
    }
    else
    {
        // Pinned A and pinned B count as different motions, so changing sides glides too.
        if (motion != glideMode)
        {
            glideMode = motion;
            glideStart = morphPos;
            glideProgress = motion != kManual ? 0.0f : 1.0f; // back to manual does not glide
        }
        if (glideProgress < 1.0f)
        {
            glideProgress = std::min(1.0f, glideProgress + static_cast<float>(n / (kGlideSeconds * sampleRate)));
            // The target is fresh each time, so the glide lands on a moving cycle without a jump.
            morphPos = glideStart + (target - glideStart) * smoothstep(glideProgress);
            return;
        }
    }

    const double tau = settings.morphAuto ? 0.02 : 0.06;
    if (n != followN || !(tau == followTau) || !(sampleRate == followRate))
    {
        followN = n;
        followTau = tau;
        followRate = sampleRate;
        // Using n in the exponent keeps the speed independent of sub-block length; 32 samples at
        // 48 kHz with tau 0.02 give about 0.033.
        followStep = static_cast<float>(1.0 - std::exp(-n / (tau * sampleRate)));
    }
    // The exponential only approaches its target, so the last 1e-4 is closed outright.
    morphPos += followStep * (target - morphPos);
    if (std::abs(morphPos - target) < 1e-4f)
        morphPos = target;
}

} // namespace pln
