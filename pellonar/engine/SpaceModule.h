#pragma once

#include "ModuleHead.h"
#include "Plate.h"
#include "SignalHelpers.h"

#include <array>
#include <vector>

namespace pln
{

struct Settings;
struct Moment;

// Sines of four angles in radians, for the reverb's slow line modulation. Angles up to
// kFourSinesReach in size are reduced by quarter turns and go through short polynomials, off by at
// most a few units in the last place of a double (tested against std::sin); larger angles, NaNs
// and infinities go through std::sin.
inline constexpr double kFourSinesReach = 1.6e6;
void fourSines(const double* angle, double* sine);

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

    // Early reflections: one line, tap delays in samples per kind and side. The line is a
    // power-of-two ring followed by a copy of its first kPass samples, so that a tap's run of
    // samples lies side by side wherever it starts.
    struct EarlyLine
    {
        std::vector<float> samples; // ring, then the copy
        int mask = 0;
        int write = 0;
    };
    EarlyLine early;
    int earlyPass = 1; // samples pushed before their taps are read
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
    // The kind weights of one call: before and after its glide, and which kinds run.
    struct Blend
    {
        std::array<float, kKinds> before{}, after{};
        std::array<bool, kKinds> active{};
    };

    // The per-line sines of the modulation at one moment, shared by the kinds.
    struct Sines
    {
        std::array<double, Plate::kLines> line{};
        double wander = 0.0;
    };

    void clearRunningState();
    void setDecay(int kind, float rt);
    void moveModulation(int kind, const Sines& sines, float kaputt, int count);
    void runPass(float* left, float* right, int first, int length, int count, const Blend& blend, float mix,
                 float levelStart, float levelEnd);

    // What the decay of each kind was last worked out for (-1: not yet), and the last power of 60
    // of the size: the line gains change only with them.
    std::array<float, kKinds> decayRt{-1.0f, -1.0f, -1.0f};
    float decaySize = -1.0f, decayPower = 1.0f;
};

} // namespace pln
