// A project renders the same every time: two instances given the same state and input produce
// the same output, bit for bit.
#include "conformance/ProcessorHelpers.h"

#include "support/ProcessorRenderer.h"

#include <algorithm>

namespace cskl::conformance
{
namespace
{
using Determinism = SubjectTest;

TEST_P (Determinism, SameStateAndInputGiveBitIdenticalOutput)
{
    if (product().differsBetweenInstances.isNotEmpty())
        GTEST_SKIP() << product().differsBetweenInstances.toStdString();

    auto first = createChecked (subject());
    auto second = createChecked (subject());
    ASSERT_TRUE (first != nullptr && second != nullptr);

    juce::Random random (31337);
    auto automated = productParameters (subject(), *first);
    scramble (product(), automated, random);
    if (product().automationReachesStateAtNextBlock)
    {
        // The first block takes the automation in; the second instance, given the state, renders
        // that block too, so that both have run alike before they are compared.
        cskl::test::ProcessorRenderer taking (*first, 48000.0, 512);
        taking.render (silence (2, 512), cskl::test::BlockPlan::fixed (512));
        restore (*second, stateOf (*first));
        cskl::test::ProcessorRenderer following (*second, 48000.0, 512);
        following.render (silence (2, 512), cskl::test::BlockPlan::fixed (512));
    }
    else
    {
        restore (*second, stateOf (*first));
    }

    const auto input = noise (2, 48000, 13);
    cskl::test::ProcessorRenderer firstHost (*first, 48000.0, 1024);
    cskl::test::ProcessorRenderer secondHost (*second, 48000.0, 1024);
    const auto a = firstHost.render (input, cskl::test::BlockPlan::random (1, 1024, 3));
    const auto b = secondHost.render (input, cskl::test::BlockPlan::random (1, 1024, 3));

    ASSERT_EQ (a.size(), b.size());
    for (size_t c = 0; c < a.size(); ++c)
    {
        const int at = firstDifference (a[c], b[c], 0);
        EXPECT_EQ (at, -1) << "channel " << c << " differs first at sample " << at;
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, Determinism, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
