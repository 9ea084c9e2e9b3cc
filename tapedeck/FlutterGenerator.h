#pragma once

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

    // The per-sample phase steps, derived from sampleRate.
    float phaseStep1 = 0.0f, phaseStep2 = 0.0f;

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
        flutterValue = 0.0f;
    }

    float next() noexcept
    {
        flutterPhase1 += phaseStep1;
        if (flutterPhase1 >= 1.0f)
            flutterPhase1 -= 1.0f;
        flutterPhase2 += phaseStep2;
        if (flutterPhase2 >= 1.0f)
            flutterPhase2 -= 1.0f;

        const float r1 = xorshift32::nextUniform (flutterState);
        const float r2 = xorshift32::nextUniform (flutterState);
        flutterNoise += flutterCoef14 * (3.0f * r1 - flutterNoise);
        flutterNoise2 += flutterCoef14 * (flutterNoise - flutterNoise2);
        flutterLevel += flutterCoef07 * ((0.75f + 0.25f * r2) - flutterLevel);

        constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
        const float raw = flutterLevel * (0.5f * std::sin (twoPi * flutterPhase1)
                                          + 0.3f * std::sin (twoPi * flutterPhase2)
                                          + flutterNoise2);
        flutterValue = std::clamp (raw, -1.0f, 1.0f);
        return flutterValue;
    }
};

} // namespace bvx
