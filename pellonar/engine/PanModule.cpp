#include "PanModule.h"

#include "Moment.h"
#include "Settings.h"

namespace pln
{

void PanState::prepare(double rate)
{
    sampleRate = rate;
    reset();
}

void PanState::reset()
{
    clearRunningState();
    asleep = true;
}

void PanState::clearRunningState()
{
    display = 0.0f;
}

void PanState::run(const Settings&, float*, float*, int, const Moment&, float levelStart, float levelEnd)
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
