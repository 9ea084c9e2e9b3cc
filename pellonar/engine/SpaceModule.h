#pragma once

#include "ModuleHead.h"
#include "Plate.h"
#include "SignalHelpers.h"

#include <array>

namespace pln
{

struct Settings;
struct Moment;

// Module 5: the reverb, three kinds of space ("Box", "Chamber", "Plate"), each a plate reverb of
// its own size; Box and Chamber add early reflections from a shared tap line, and a change of kind
// crossfades over 80 ms. It works as a send: the on-level scales what enters the reverb and its
// output is added to the signal, so the tail rings on after it is switched off, and the module
// keeps running until that tail has died away.
struct SpaceState : ModuleHead
{
    static constexpr int kBox = 0;
    static constexpr int kChamber = 1;
    static constexpr int kPlate = 2;
    static constexpr int kKinds = 3;
    static constexpr int kTaps = 4;

    // Early reflections: one line, tap delays in samples per kind and side.
    DelayLine early;
    std::array<int, kTaps> boxLeft{}, boxRight{}, chamberLeft{}, chamberRight{};

    // Input high-passes: 120 Hz for Box and Chamber, 150 Hz for Plate (one-pole low-pass states).
    float roomHighPass = 0.0f, roomHighPassState = 0.0f;
    float plateHighPass = 0.0f, plateHighPassState = 0.0f;

    std::array<Plate, kKinds> plates;

    // Kind weights Box, Chamber, Plate; a negative Box weight means not set.
    std::array<float, kKinds> weights{-1.0f, 0.0f, 0.0f};

    float energy = 0.0f;            // smoothed mean square of the wet output
    float energyCoefficient = 0.0f; // 50 ms

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState();
    void setDecay(int kind, float rt);
    void moveModulation(int kind, double seconds, float kaputt, int count);
    float readEarly(int tap) const;
};

} // namespace pln
