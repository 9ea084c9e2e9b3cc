#pragma once

#include "ModuleHead.h"

#include <cstdint>
#include <limits>

namespace pln
{

struct Settings;
struct Moment;

// Gains of the pan law at one position -1 (left) .. +1 (right): the mid signal placed with
// constant power (both gains 1 at the centre, sqrt 2 on one side at the edge), the side signal
// narrowed to nothing at the edges.
struct PanGains
{
    float left = 1.0f;
    float right = 1.0f;
    float keep = 1.0f; // share of the side signal kept
};

PanGains panGains(float position);

// Module 6: a tempo-synced auto-panner. The position follows a sine, square or random shape
// over a bar length, scaled by the width; kaputt blends in a random drift and a kick throws the
// image to a random side. `display` is the smoothed position.
struct PanState : ModuleHead
{
    static constexpr std::int64_t kNoDrift = -1; // drift index before the first drift is held
    static constexpr std::int64_t kNoIndex = std::numeric_limits<std::int64_t>::min();

    float position = 0.0f;            // smoothed position at the end of the last call
    float drift = 0.0f;               // held drift value -1..1
    std::int64_t driftIndex = kNoDrift; // eighth note of the held drift
    float randomValue = 0.0f;         // held value of the random shape
    std::int64_t randomStep = kNoIndex; // step of the held random value

    // Per-call values kept with the argument they were computed from, reused while it holds.
    float gainsOf = std::numeric_limits<float>::quiet_NaN(); // position of `gains` (NaN: none yet)
    PanGains gains;                                          // panGains(gainsOf)
    int glideCount = -1;                                     // sub-block length of `glide` (-1: none yet)
    int glideShape = -1;                                     // shape of `glide`
    double glide = 0.0; // poleSeconds of the shape's glide time over glideCount samples

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
    PanGains gainsAt(float position);
    void processSamples(float* left, float* right, int count, const PanGains& from, const PanGains& to,
                        float levelStart, float levelEnd);
};

} // namespace pln
