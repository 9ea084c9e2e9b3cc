#include "RotorModule.h"

#include "Moment.h"
#include "Settings.h"

namespace pln
{

void RotorState::prepare(double rate)
{
    sampleRate = rate;
    latencyLeft.prepare(8); // room for the 4-sample delay
    latencyRight.prepare(8);
    reset();
}

void RotorState::reset()
{
    latencyLeft.clear();
    latencyRight.clear();
    display = 0.0f;
    asleep = true;
}

void RotorState::run(const Settings&, float* left, float* right, int count, const Moment&, float levelStart,
                     float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        asleep = true; // the rotor clears nothing when it goes off
        passDelayed(left, right, count);
        return;
    }
    asleep = false;

    // Stand-in until the rotary speaker lands: the wet signal equals the delayed input.
    passDelayed(left, right, count);
}

void RotorState::passDelayed(float* left, float* right, int count)
{
    for (int n = 0; n < count; ++n)
    {
        latencyLeft.push(left[n]);
        latencyRight.push(right[n]);
        left[n] = latencyLeft.ago(kLatency);
        right[n] = latencyRight.ago(kLatency);
    }
}

} // namespace pln
