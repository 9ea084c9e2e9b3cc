#include "SquashModule.h"

#include "Moment.h"
#include "Settings.h"

namespace pln
{

void SquashState::prepare(double rate)
{
    sampleRate = rate;
    reset();
}

void SquashState::reset()
{
    clearRunningState();
    asleep = true;
}

void SquashState::clearRunningState()
{
    display = 0.0f;
}

void SquashState::run(const Settings&, float*, float*, int, const Moment&, float levelStart, float levelEnd)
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
