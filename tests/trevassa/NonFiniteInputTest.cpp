#include "TrevassaRig.h"

#include "support/Signals.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using trevassa_test::Rig;

// Regression: one NaN or infinite input sample used to poison the decks' filters and delay lines,
// so the plug-in put out NaN until the host reset it.
TEST (TrevassaNonFiniteInput, IsHeardAsSilenceAndNeverReachesTheOutput)
{
    auto left = cskl::test::noise (48000, 3, 0.5f);
    auto right = cskl::test::noise (48000, 4, 0.5f);
    auto cleanLeft = left, cleanRight = right;
    left[100] = std::nanf ("");
    right[200] = INFINITY;
    left[300] = -INFINITY;
    cleanLeft[100] = cleanRight[200] = cleanLeft[300] = 0.0f;

    Rig rig, reference;
    rig.set ("r_drive", 60.0f);
    reference.set ("r_drive", 60.0f);
    rig.prepare();
    reference.prepare();
    const auto out = rig.render ({ left, right });
    const auto expected = reference.render ({ cleanLeft, cleanRight });

    for (size_t c = 0; c < 2; ++c)
    {
        ASSERT_TRUE (cskl::test::allFinite (out[c].data(), (int) out[c].size()));
        EXPECT_EQ (out[c], expected[c]);
    }
}
} // namespace
