// The tone stage against its plain reference (ToneReference.h), brightening and darkening.
#include "StageComparison.h"

namespace dvn::reference
{

TEST(DravenneToneReference, BothSignsFollowTheReference)
{
    auto tone = [](float value) {
        Settings s;
        s.tone = value;
        return s;
    };
    // Float sections in series: the two models round differently only in their coefficients.
    expectChainFollowsReference({ { "tone +1", tone(1.0f) }, { "tone +0.3", tone(0.3f) }, { "tone -0.45", tone(-0.45f) },
                                  { "tone -1", tone(-1.0f) }, { "tone -0.7 mono", tone(-0.7f), 1 } },
                                2.0e-5f, 0.05f);
}

} // namespace dvn::reference
