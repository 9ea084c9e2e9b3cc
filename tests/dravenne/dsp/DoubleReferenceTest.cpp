// The tape double's placement against the plain reference (ChainReference.h): dry and double
// cross the stereo field at constant power, and half the double feeds the space.
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneDoubleReference, PlacementFollowsTheReference)
{
    auto doubled = [](float amount) {
        Settings s;
        s.doubleAmount = amount;
        return s;
    };
    Settings intoSpace = doubled(0.6f);
    intoSpace.space = 0.3f;
    expectChainFollowsReference({ { "double 0.35", doubled(0.35f) }, { "double 1", doubled(1.0f) }, { "double 0.8 mono", doubled(0.8f), 1 },
                                  { "double 0.6 into space 0.3", intoSpace } },
                                2.0e-5f, 0.05f,
                                // The row through the space takes the space's bound at 96 kHz.
                                1.0e-4f);
}

} // namespace dvn::reference
