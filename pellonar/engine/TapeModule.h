#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

namespace pln
{

struct Settings;
struct Moment;

// The tape module's fixed delay U for a sample rate: 0.01 * rate rounded to the nearest integer
// (ties to even), at least 4. It is the larger part of the rack's latency and is present whether
// the module is on or off.
int tapeBaseDelay(double sampleRate);

// Module 0: the tape machine. Its delay lines carry the signal by exactly U samples also while
// the module is off, so the chain stays aligned with the dry path.
struct TapeState : ModuleHead
{
    static constexpr double kLineSeconds = 0.47274; // U plus the deepest wow and kick offsets

    DelayLine lineLeft;
    DelayLine lineRight;
    int baseDelay = 1; // U in samples; 1 until prepare

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

private:
    void clearRunningState(); // all that reset clears except the delay lines
    void passDelayed(float* left, float* right, int count);
};

} // namespace pln
