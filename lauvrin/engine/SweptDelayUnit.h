#pragma once

#include "lauvrin/engine/LfoPhase.h"
#include "lauvrin/engine/StereoDelay.h"
#include "lauvrin/engine/UnitBase.h"

namespace mqe::units
{
// A unit built on a short stereo delay whose length one LFO sweeps (the comb, chorus and flanger):
// resetting clears the rings and the phase.
class SweptDelayUnit : public RateUnit
{
public:
    void reset() override
    {
        lines.reset();
        phase.reset();
    }

protected:
    StereoDelay lines;
    LfoPhase phase;
};
} // namespace mqe::units
