#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

#include <array>
#include <cstdint>

namespace pln
{

struct Settings;
struct Moment;

// Module 3: a resonant state-variable filter whose kind (low, band, high pass) glides over 50 ms.
// The move control sweeps the cutoff with a cosine locked to the song's bars (move above 0) or
// opens it with the input envelope (move below 0). Kaputt raises the resonance, drives a soft
// saturator and throws random cutoff jumps on beats; a kick pulls the cutoff down. A level match
// keeps the output as loud as the input.
struct FilterState : ModuleHead
{
    static constexpr int kLow = 0;
    static constexpr int kBand = 1;
    static constexpr int kHigh = 2;

    // State-variable filter (trapezoidal integrators), coefficients shared by both channels.
    float damping = 1.0f / 2.2f; // k = 1/Q
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    std::array<float, 2> ic1{}, ic2{}; // integrator states, left and right
    // Anti-aliased saturator memories, left and right: the last driven input and the integral of
    // tanh there (the quotient of the next sample needs both).
    std::array<double, 2> saturatorInput{}, saturatorIntegral{};
    LevelMatch match;

    float envelope = 0.0f;
    float attack = 0.0f;  // 5 ms, per sample
    float release = 0.0f; // 150 ms, per sample

    float jump = 0.0f;         // random cutoff jump of the current beat, octaves
    float jumpSmoothed = 0.0f; // the jump as heard, 30 ms smoothing
    std::int64_t jumpBeat = -1;
    float sweep = 0.0f;   // slewed tempo sweep, octaves
    float octaves = 0.0f; // the last total cutoff offset
    float smoothedFreq = 0.5f;
    float smoothedMove = 0.0f;
    std::array<float, 3> weights{}; // low, band, high; kept while asleep, set on wake-up

    // Per-call values kept with the argument they were computed from, reused while it holds.
    int smoothingCount = -1;       // sub-block length of `smoothingPerCall` (-1: none yet)
    float smoothingPerCall = 0.0f; // poleSeconds(0.03) over smoothingCount samples
    float baseCutoffOf = -1.0f;    // smoothed frequency of `baseCutoffHz` (-1: none yet)
    double baseCutoffHz = 0.0;     // 200 * 20^baseCutoffOf
    float driveOf = -1.0f;         // kaputt of `driveGain` (-1: none yet)
    float driveGain = 1.0f;        // 10^(12 * driveOf / 20)

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
    float envelopeOctaves(float move) const;
    void drawBeatJump(const Moment& moment, float kaputt, float smoothing);
    void processSamples(float* left, float* right, int count, const std::array<float, 3>& startWeights,
                        bool saturate, float drive, float levelStart, float levelEnd);
};

} // namespace pln
