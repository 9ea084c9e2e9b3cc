// A program chosen the way a VST3 host chooses it, through the built bundle: once the plug-in's
// message thread has run, the host must read the program's own sound, the values an instance
// of the product in this process holds after the same program, not just the program's number.
#include "conformance/HostedBundles.h"
#include "conformance/HostedPluginValues.h"
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

namespace cskl::conformance
{
namespace
{
using HostedPrograms = SubjectTest;

TEST_P (HostedPrograms, TheHostReadsTheValuesOfTheProgramItChose)
{
    if (! subject().hostReadsPluginValues())
        GTEST_SKIP() << "this host keeps values of its own";

    RunningProcessor hosted (subject());
    ASSERT_TRUE (hosted.loaded());
    const int count = hosted->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";

    // The same product built into this executable, choosing programs on this, the message thread.
    const BuiltInProduct reference (product());
    ASSERT_EQ (reference->getNumPrograms(), count);

    juce::Random random (20261216);
    int failed = 0;
    // 1, 2, .. and 0 last: every choice is a change, as a wrapper ignores choosing the current one.
    for (int step = 1; step <= count && failed < 3; ++step)
    {
        const int program = step % count;
        const auto expected = reference.program (program);

        hosted.scramble (product(), random);
        hosted->setCurrentProgram (program);

        // The plug-in's message thread runs by itself; blocks go on meanwhile, as in a host.
        if (! hosted.awaitValues (expected))
            ++failed;
        // JUCE's host passes the values it was told back to the plug-in at its next timer tick;
        // they land before the next choice, as they would in a host that keeps running.
        pumpMessages (50);
        EXPECT_TRUE (sameValues (hosted.parameters(), expected.values, expected.ignoring))
            << "program " << program << " (" << reference->getProgramName (program) << ")";
        EXPECT_EQ (hosted->getCurrentProgram(), program);
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedPrograms, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
