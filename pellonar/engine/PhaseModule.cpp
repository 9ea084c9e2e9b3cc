#include "PhaseModule.h"

#include "Moment.h"
#include "Settings.h"

namespace pln
{

void PhaseState::prepare(double rate)
{
    sampleRate = rate;
    reset();
}

void PhaseState::reset()
{
    clearRunningState();
    asleep = true;
}

void PhaseState::clearRunningState()
{
    // The published display keeps its last value while the module sleeps.
}

void PhaseState::run(const Settings&, float*, float*, int, const Moment&, float levelStart, float levelEnd)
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
