#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

namespace pln
{

struct Settings;
struct Moment;

// What the squash controls make of the compressor at one gliding kind (0 Opto, 1 FET, 2 Tube):
// the static curve, the time constants and the saturator drive.
struct SquashCharacter
{
    float optoShare = 0.0f;     // 1 at Opto, fading out toward FET
    float tubeShare = 0.0f;     // 1 at Tube, fading in from FET
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float longReleaseMs = 0.0f; // release from 12 dB of reduction and deeper
    float ratio = 1.0f;
    float slope = 0.0f;         // 1 - 1/ratio
    float kneeDb = 0.0f;
    float thresholdDb = 0.0f;
    float driveDb = 0.0f;
    float saturation = 0.0f;    // share of the saturated signal 0..1
    float bias = 0.0f;
};

// The character for a kind 0..2 (clamped), amount and pump 0..1 and kaputt 0..1.
SquashCharacter squashCharacter(float kind, float amount, float pump, float kaputt);

// Module 1: a stereo-linked compressor with three characters that glide into each other, a soft
// saturator, a DC blocker and a level match. `display` is the gain reduction in dB.
struct SquashState : ModuleHead
{
    float reduction = 0.0f; // smoothed gain reduction, dB, 0 or positive
    float kind = -1.0f;     // gliding kind 0..2, -1 not set
    AdaaTanh saturatorLeft;
    AdaaTanh saturatorRight;
    float dcLeft = 0.0f;
    float dcRight = 0.0f;
    float dcCoefficient = 0.0f; // prepare
    LevelMatch match;

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    static constexpr int kStretch = 32; // samples handled per pass; calls are split into stretches

    // The passes of one stretch of up to kStretch samples: n0 is the first sample's index in the
    // call of N samples. Built once per processor family (see lanes/Targets.h): `Build` names the
    // build; run() calls the one the processor runs.
    template <class Build>
    void runStretchIn(float* left, float* right, int n0, int count, int N, float levelStart, float levelEnd);

private:
    // What one call's settings make of the per-sample work.
    struct CallConstants
    {
        float attack, release, longRelease; // per-sample smoothing coefficients
        float threshold, halfKnee, inverseTwoKnee, tubeShare, slope;
        double drive, bias, tanhBias;
        float inverseDrive, saturation;
    };
    // What the constants were made from (sample rate and the clamped kind, amount, pump, kaputt),
    // and, for the ones that take a library call, the character values each was made from: in a
    // morph the controls move every call, but a time, the drive or the bias often stays.
    struct ConstantsMadeFrom
    {
        float kind = -2.0f, amount = 0.0f, pump = 0.0f, kaputt = 0.0f;
        double sampleRate = 0.0;
        float attackMs = 0.0f, releaseMs = 0.0f, longReleaseMs = 0.0f, driveDb = 0.0f, bias = 0.0f;
    };
    CallConstants constants{};
    ConstantsMadeFrom made;

    void clearRunningState();
};

} // namespace pln
