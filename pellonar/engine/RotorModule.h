#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

namespace pln
{

struct Settings;
struct Moment;

// Module 7: the rotating speaker. Its 4-sample latency lines delay the signal also while the
// module is off; those 4 samples are part of the rack's latency.
struct RotorState : ModuleHead
{
    static constexpr int kLatency = 4;

    DelayLine latencyLeft;
    DelayLine latencyRight;

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void passDelayed(float* left, float* right, int count);
};

} // namespace pln
