#include "FilterModule.h"

#include "Moment.h"
#include "Settings.h"

namespace pln
{

void FilterState::prepare(double rate)
{
    sampleRate = rate;
    reset();
}

void FilterState::reset()
{
    clearRunningState();
    asleep = true;
}

void FilterState::clearRunningState()
{
    // The published display keeps its last value while the module sleeps.
}

void FilterState::run(const Settings&, float*, float*, int, const Moment&, float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    asleep = false;

    // Stand-in until the module's processing lands: the wet signal equals the input, so the
    // crossfade leaves the buffers as they are.
}

} // namespace pln
