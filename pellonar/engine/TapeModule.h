#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

#include <cstdint>
#include <vector>

namespace pln
{

struct Settings;
struct Moment;

// The tape module's fixed delay U for a sample rate: 0.01 * rate rounded to the nearest integer
// (ties to even), at least 4. It is the larger part of the rack's latency and is present whether
// the module is on or off.
int tapeBaseDelay(double sampleRate);

// sin x as the wow and flutter take it: four at a time through the lane sines (LaneSines.h) below
// 1.5e6 in magnitude, the library's sin beyond. One argument through the same code, for checking.
double tapeSine(double x);

// Module 0: the tape machine. A modulated delay (wow, flutter, shake kicks), a band split whose
// high band is compressed before the saturator, a tone filter that darkens with age and drive, a
// head bump, a low cut, a level match and tape hiss. Its delay lines carry the signal by exactly
// U samples also while the module is off, so the chain stays aligned with the dry path.
struct TapeState : ModuleHead
{
    static constexpr double kLineSeconds = 0.47274; // U plus the deepest wow and kick offsets
    static constexpr std::uint32_t kNoiseStart = 0x1234567u;

    // The left and right delay lines as one ring of frames, each a left and a right sample, so
    // that one load reads both channels at a point. The first kGuard frames are repeated after
    // the last, so the four frames of a cubic read follow each other in memory wherever it
    // starts. Sized (allocating) only in prepare.
    struct StereoLine
    {
        static constexpr int kGuard = 3;

        std::vector<float> samples; // frame k: left at 2k, right at 2k + 1
        int mask = 0;               // frames - 1 (a power of two minus 1)
        int write = 0;              // frame the next sample pair goes to

        int frames() const { return mask + 1; }
    };

    StereoLine line;
    int baseDelay = 1; // U in samples; 1 until prepare

    // Per channel filter and saturator memories.
    struct Channel
    {
        // Anti-aliased saturator: the previous input and its tanh integral.
        double saturatorInput = 0.0;
        double saturatorIntegral = 0.0;
        float toneZ1 = 0.0f, toneZ2 = 0.0f; // tone biquad, transposed direct form II
        float bandLow = 0.0f;               // low band of the 3 kHz split
        float bumpIc1 = 0.0f, bumpIc2 = 0.0f; // head bump state-variable filter
        float lowCut = 0.0f;                // low-cut one-pole low-pass (subtracted)
    };

    Channel channels[2];

    float offset = 0.0f;        // delay offset added to U, samples, gliding per call
    float hissLevel = 0.0f;     // linear hiss gain of the last call
    float cutoff = 18000.0f;    // tone filter cutoff, Hz
    float age = -1.0f;          // gliding age 0..2, -1 not set
    float lastAge = -1.0f;      // age the head bump was last designed for
    float envelope = 0.0f;      // high-band envelope
    float hissState = 0.0f;     // 7 kHz low-passed noise
    std::uint32_t noise = kNoiseStart; // hiss generator; runs on through reset and sleep

    // Per-call coefficients.
    float toneB0 = 0.0f, toneB1 = 0.0f, toneB2 = 0.0f, toneA1 = 0.0f, toneA2 = 0.0f;
    float lowCutCoefficient = 0.0f;
    float bumpG1 = 0.0f, bumpG2 = 0.0f, bumpG3 = 0.0f;

    // Coefficients that depend only on the rate (prepare).
    float hissCoefficient = 0.0f;
    float bandCoefficient = 0.0f;
    float envelopeAttack = 0.0f;
    float envelopeRelease = 0.0f;

    LevelMatch match;

    // The per-call values that depend only on the age, the drive and the kaputt amount, kept
    // while those stay the same. In a morph the drive moves every call while the age and the
    // kaputt amount mostly hold, so the parts that depend on fewer of them are kept on their own,
    // and so are the tone filter (its cutoff) and the bias's tanh, which often stay the same too.
    struct Shaping
    {
        bool valid = false; // false: everything below is made again
        float age = 0.0f, drive = 0.0f;
        double kaputt = 0.0;
        // From the age alone.
        float ageDull = 0.0f, ageDriveDb = 0.0f, ageHissDb = 0.0f;
        float lowCutCoefficient = 0.0f;
        float bumpMix = 0.0f;
        // From the age and the kaputt amount.
        float hissLevel = 0.0f;
        // From the cutoff.
        float cutoff = 0.0f;
        float toneB0 = 0.0f, toneB1 = 0.0f, toneA1 = 0.0f, toneA2 = 0.0f;
        // From the bias.
        double bias = 0.0, tanhBias = 0.0;
        double driveGain = 1.0;
    };
    Shaping shaping;

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    // What the sample loop needs from the per-call part of run.
    struct Ramps
    {
        int count;
        float oldOffset, newOffset;
        double base, maxDelay;
        float drive, inverseDrive, envelopeScale;
        double bias, tanhBias;
        float bumpMix;
        float oldHiss, newHiss;
        float levelStart, levelEnd;
    };
    // The sample loop, built once per processor family (see lanes/Targets.h): `Build` names the
    // build; run() calls the one the processor runs.
    template <class Build>
    void processIn(const Ramps& ramps, float* left, float* right);

private:

    void clearRunningState(); // all that reset clears except the delay lines and the noise state
    void updateShaping(float a, float drive, double kaputt);
    void passDelayed(float* left, float* right, int count);
    template <class Build>
    void processStretchIn(const Ramps& ramps, float* left, float* right, int start, int length);
};

} // namespace pln
