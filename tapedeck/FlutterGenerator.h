#pragma once

#include "DeckLanes.h"
#include "Xorshift32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bvx
{

// Fast capstan flutter: two sines (7.3 Hz and 11.9 Hz) plus noise through two 14 Hz
// one-poles, scaled by a level that wanders slowly (0.7 Hz) between 0.5 and 1.
struct FlutterGenerator
{
    std::uint32_t flutterState = xorshift32::zeroReplacement;
    float flutterPhase1 = 0.0f, flutterPhase2 = 0.0f;
    float flutterNoise = 0.0f, flutterNoise2 = 0.0f;
    float flutterLevel = 1.0f;
    float flutterCoef14 = 0.0f, flutterCoef07 = 0.0f;
    double sampleRate = 48000.0;
    float flutterValue = 0.0f;

    // Derived from sampleRate: the per-sample phase steps and 1 - each one-pole coefficient.
    float phaseStep1 = 0.0f, phaseStep2 = 0.0f;
    float keep14 = 1.0f, keep07 = 1.0f;

    void reset (std::uint32_t channelSeed, double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        flutterState = xorshift32::seeded (channelSeed * 40503u + 101u);
        const float u1 = xorshift32::nextUniform (flutterState);
        const float u2 = xorshift32::nextUniform (flutterState);
        flutterPhase1 = (u1 + 1.0f) * 0.5f;
        flutterPhase2 = (u2 + 1.0f) * 0.5f;
        flutterNoise = flutterNoise2 = 0.0f;
        flutterLevel = 1.0f;
        constexpr double twoPi = 2.0 * std::numbers::pi;
        flutterCoef14 = static_cast<float> (1.0 - std::exp (-twoPi * 14.0 / sampleRate));
        flutterCoef07 = static_cast<float> (1.0 - std::exp (-twoPi * 0.7 / sampleRate));
        phaseStep1 = static_cast<float> (7.3 / sampleRate);
        phaseStep2 = static_cast<float> (11.9 / sampleRate);
        keep14 = 1.0f - flutterCoef14;
        keep07 = 1.0f - flutterCoef07;
        flutterValue = 0.0f;
    }

    // The next n values (n <= maxRun). Phases, noise and level run sample by sample; the
    // sines are then evaluated across the run in vector lanes. When the values are
    // not wanted (the flutter amount is 0) only the generator moves on and out is zeroed.
    static constexpr int maxRun = 128;

    void render (float* out, int n, bool wanted) noexcept
    {
        for (int i = 0; i < n; ++i)
            step (i);
        finish (out, n, wanted);
    }

    // Two generators at once (the deck's left and right), so their sequential parts overlap.
    static void renderPair (FlutterGenerator& a, FlutterGenerator& b, float* outA, float* outB, int n, bool wanted) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            a.step (i);
            b.step (i);
        }
        a.finish (outA, n, wanted);
        b.finish (outB, n, wanted);
    }

private:
    struct Run
    {
        float phase1[maxRun], phase2[maxRun], noise[maxRun], level[maxRun];
    };

    // The sequential pass's values for the one across the run; kept here, off the stack.
    Run values;

    void step (int i) noexcept
    {
        flutterPhase1 += phaseStep1;
        if (flutterPhase1 >= 1.0f)
            flutterPhase1 -= 1.0f;
        flutterPhase2 += phaseStep2;
        if (flutterPhase2 >= 1.0f)
            flutterPhase2 -= 1.0f;

        const float r1 = xorshift32::nextUniform (flutterState);
        const float r2 = xorshift32::nextUniform (flutterState);
        // The one-poles x += c (input - x), written as x (1 - c) + c input: the same filter
        // with a shorter chain of dependent operations from one sample to the next.
        flutterNoise = flutterNoise * keep14 + flutterCoef14 * (3.0f * r1);
        flutterNoise2 = flutterNoise2 * keep14 + flutterCoef14 * flutterNoise;
        flutterLevel = flutterLevel * keep07 + flutterCoef07 * (0.75f + 0.25f * r2);

        values.phase1[i] = flutterPhase1;
        values.phase2[i] = flutterPhase2;
        values.noise[i] = flutterNoise2;
        values.level[i] = flutterLevel;
    }

    void finish (float* out, int n, bool wanted) noexcept
    {
        if (! wanted)
        {
            std::fill (out, out + n, 0.0f);
            return;
        }
        lanes::flutterWave (values.level, values.phase1, values.phase2, values.noise, out, n);
        if (n > 0)
            flutterValue = out[n - 1];
    }
};

} // namespace bvx
