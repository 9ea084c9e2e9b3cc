#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

#include <array>
#include <vector>

namespace pln
{

struct Settings;
struct Moment;

// Module 2: a six-stage phaser and a flanger, swept by a raised cosine locked to the song's bars.
// The right channel's sweep runs a quarter cycle ahead of the left. A change of type crossfades
// over 50 ms, with both paths running while it lasts. The wet share is scaled by the depth.
struct PhaseState : ModuleHead
{
    static constexpr int kStages = 6;
    static constexpr double kLineSeconds = 0.02; // the deepest flanger delay (7 ms) and the cubic's reach

    struct Channel
    {
        std::array<float, kStages> allPass{}; // first-order all-pass states
        float feedback = 0.0f;                // the last stage's output of the previous sample
        float coefficientOld = 0.0f;          // all-pass coefficient of the previous call
        float coefficient = 0.0f;             // ... and of this call (both set only when the phaser runs)
        float delayOld = 0.0f;                // flanger delay in samples, previous call
        float delay = 0.0f;                   // ... and this call (both set only when the flanger runs)
        float sweep = 0.0f;                   // 0..1, kept while asleep
        float sweepOld = 0.0f;                // the sweep of the previous call (snapping: this call's)
        float delaySweep = -1.0f;             // the sweep `delayOfSweep` belongs to
        float delayOfSweep = 0.0f;
        float coefficientSweep = -1.0f;       // the sweep `coefficientOfSweep` belongs to
        float coefficientOfSweep = 0.0f;
        DelayLine line;
    };

    std::array<Channel, 2> channels; // left, right
    float type = -1.0f;              // gliding 0 Phaser .. 1 Flanger; negative = not set

    // The all-pass coefficient over the sweep, made at prepare: kCoefficientSteps equal steps from
    // sweep 0 to where the corner reaches its top (or to sweep 1), with one value more at either end
    // for the cubic.
    static constexpr int kCoefficientSteps = 1024;
    std::vector<double> coefficientTable;
    double coefficientSteps = 0.0; // table steps per unit of sweep; 0 = no table

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);
    // The all-pass coefficient of a sweep position 0..1, as the phaser takes it (after prepare).
    double coefficientOfSweep(double sweep) const;

private:
    void clearRunningState();
    void moveSweep(Channel& channel, double cycles, float wobble, float maxStep, bool snap);
    float flangerDelay(Channel& channel, float sweep) const;
    float allPassCoefficient(Channel& channel, float sweep) const;
    void process(float* left, float* right, int count, float typeOld, float typeNew, float phaserFeedback,
                 float flangerFeedback, float depthFactor, float levelStart, float levelEnd);
};

} // namespace pln
