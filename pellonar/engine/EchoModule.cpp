#include "EchoModule.h"

#include "Moment.h"
#include "Settings.h"

namespace pln
{

void EchoState::prepare(double rate)
{
    sampleRate = rate;
    reset();
}

void EchoState::reset()
{
    clearRunningState();
    asleep = true;
}

void EchoState::clearRunningState()
{
    display = 0.0f;
}

void EchoState::run(const Settings&, float*, float*, int, const Moment&, float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    asleep = false;

    // Stand-in until the module's processing lands: the send adds nothing.
}

} // namespace pln
