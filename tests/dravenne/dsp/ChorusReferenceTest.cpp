// The chorus pair and its blend against the plain reference (ChorusReference.h).
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneChorusReference, FollowsTheReferenceOverItsAmount)
{
    auto chorus = [](float amount) {
        Settings s;
        s.chorus = amount;
        return s;
    };
    expectChainFollowsReference({ { "chorus 0.3", chorus(0.3f) }, { "chorus 1", chorus(1.0f) }, { "chorus 0.6 mono", chorus(0.6f), 1 } },
                                2.0e-5f, 0.05f);
}

} // namespace dvn::reference
