#include "TapeModule.h"

#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace pln
{

int tapeBaseDelay(double sampleRate)
{
    return std::max(4, static_cast<int>(std::nearbyint(0.01 * sampleRate)));
}

void TapeState::prepare(double rate)
{
    sampleRate = rate;
    baseDelay = tapeBaseDelay(rate);
    lineLeft.prepareSeconds(kLineSeconds, rate);
    lineRight.prepareSeconds(kLineSeconds, rate);
    reset();
}

void TapeState::reset()
{
    lineLeft.clear();
    lineRight.clear();
    clearRunningState();
    asleep = true;
}

void TapeState::clearRunningState()
{
    display = 0.0f;
}

void TapeState::passDelayed(float* left, float* right, int count)
{
    for (int n = 0; n < count; ++n)
    {
        lineLeft.push(left[n]);
        lineRight.push(right[n]);
        left[n] = lineLeft.ago(baseDelay);
        right[n] = lineRight.ago(baseDelay);
    }
}

void TapeState::run(const Settings&, float* left, float* right, int count, const Moment&, float levelStart,
                    float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        passDelayed(left, right, count);
        return;
    }
    asleep = false;

    // Stand-in until the tape processing lands: the wet signal equals the dry reference (the input
    // delayed by exactly U samples), so the crossfade leaves the dry reference.
    passDelayed(left, right, count);
}

} // namespace pln
