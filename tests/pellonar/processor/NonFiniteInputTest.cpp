#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Regression: one NaN or infinite input sample used to circulate in the racks' filters and delay
// lines (and the output match), so the plug-in put out NaN until the host reset it.
TEST (PellonarNonFiniteInput, IsHeardAsSilenceAndNeverReachesTheOutput)
{
    auto left = cskl::test::noise (96000, 5, 0.5f);
    auto right = cskl::test::noise (96000, 6, 0.5f);
    auto cleanLeft = left, cleanRight = right;
    left[1000] = std::nanf ("");
    right[2000] = INFINITY;
    cleanLeft[1000] = cleanRight[2000] = 0.0f;

    auto processor = plntest::makeProcessor();
    auto reference = plntest::makeProcessor();
    juce::MemoryBlock state;
    processor->getStateInformation (state); // same seed, same sound
    reference->setStateInformation (state.getData(), (int) state.getSize());

    cskl::test::ProcessorRenderer host (*processor, 48000.0, 512);
    cskl::test::ProcessorRenderer referenceHost (*reference, 48000.0, 512);
    const auto out = host.render ({ left, right }, cskl::test::BlockPlan::fixed (512));
    const auto expected = referenceHost.render ({ cleanLeft, cleanRight }, cskl::test::BlockPlan::fixed (512));

    for (size_t c = 0; c < 2; ++c)
    {
        ASSERT_TRUE (cskl::test::allFinite (out[c].data(), (int) out[c].size()));
        EXPECT_GT (cskl::test::rms (out[c].data() + 48000, 48000), 0.01);
        EXPECT_EQ (out[c], expected[c]);
    }
}
} // namespace
