#pragma once

#include "lauvrin/engine/StereoDelay.h"
#include "lauvrin/engine/OnePole.h"
#include "lauvrin/engine/UnitBase.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The units on the song's beat: tempo delay, reverse and stutter. Private to the effects module.
namespace mqe::units
{
// A tempo-synced echo on seven note lengths, plain or ping-pong, with a toned feedback loop.
class DelayFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    void allocate() override;

    StereoDelay lines;
    OnePole tone[2];
    float current = -1.0f; // delay in use, samples; negative until the first call after a reset
};

// Plays the last chunk of 1/2, 1 or 2 beats backwards through two half-overlapping windows.
class ReverseFx final : public RateUnit
{
public:
    static constexpr int kMaxRun = 32; // the chain's sub-block; longer calls are split into runs of this length

    MQE_UNIT_OPERATIONS

    // One run of at most kMaxRun samples with the chunk lengths of both sides, built once per
    // processor family (VectorBuilds.h).
    void runBody(float* left, float* right, int n, const float* p, const int* lengths) noexcept;

private:
    void run(float* left, float* right, int n, const float* p, const int* lengths) noexcept;

    struct Side
    {
        int counter = 0;
        int anchor1 = 0, anchor2 = 0;
        OnePole tone;
    };

    void allocate() override;
    int chunkLength(double samples) const noexcept;

    StereoDelay lines;
    Side sides[2];
};

// Repeats the previous slice of the beat grid by chance, up to eight times, fading each edge.
class StutterFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    void allocate() override;
    void decide(int sliceLength, int slicePhase, const float* p) noexcept;

    StereoDelay history;
    std::vector<float> grab[2];
    double clock = 0.0;
    std::int64_t lastSlice = -1;
    bool active = false, reverse = false;
    int grabLength = 0;
    int repeats = 0;
    float repeatGain = 1.0f;
    juce::Random random { 1234 }; // one fixed sequence per unit, never reseeded
};
} // namespace mqe::units
