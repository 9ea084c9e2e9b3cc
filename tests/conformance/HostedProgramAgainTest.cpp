// A product that draws its sound at random (a new instance, and whenever the host asks for a new
// roll or a held mutation) is none of its programs then. Through the built bundle, a host must
// still be able to choose any program: the first one in a new instance, and the one it chose
// last once the sound moved away from it. JUCE's VST3 wrapper passes a choice on only when it
// differs from the program the plug-in reports as current.
#include "conformance/HostedBundles.h"
#include "conformance/HostedPluginValues.h"
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

namespace cskl::conformance
{
namespace
{
using HostedProgramAgain = SubjectTest;

TEST_P (HostedProgramAgain, TheFirstProgramInANewInstanceAndTheLastOneAgainAfterARandomChange)
{
    if (product().soundDrawnAtRandom.isEmpty())
        GTEST_SKIP() << "the product's sound is not drawn at random";
    if (! subject().hostReadsPluginValues())
        GTEST_SKIP() << "this host keeps values of its own";

    RunningProcessor hosted (subject());
    ASSERT_TRUE (hosted.loaded());
    if (hosted->getNumPrograms() < 2)
        GTEST_SKIP() << "fewer than two programs";

    const BuiltInProduct reference (product());

    // A new instance, its random sound pushed to the host, chooses program 0.
    for (int i = 0; i < 20; ++i)
    {
        hosted.tick();
        pumpMessages (10);
    }
    const auto first = reference.program (0);
    EXPECT_FALSE (sameValues (hosted.parameters(), first.values, first.ignoring)) << "a new instance plays a roll";
    hosted->setCurrentProgram (0);
    EXPECT_TRUE (hosted.awaitValues (first)) << "a new instance takes program 0";
    EXPECT_EQ (hosted->getCurrentProgram(), 0);

    // Each random change moves the sound away; the same program chosen again brings it back.
    int program = 0;
    for (const auto& trigger : product().randomTriggers)
    {
        SCOPED_TRACE (trigger);
        const auto expected = reference.program (program);

        setParameter (subject(), *hosted, { trigger, 1.0f });
        bool moved = false;
        for (int wait = 0; wait < 200 && ! moved; ++wait)
        {
            hosted.tick();
            pumpMessages (10);
            moved = ! sameValues (hosted.parameters(), expected.values, expected.ignoring);
        }
        setParameter (subject(), *hosted, { trigger, 0.0f });
        hosted.tick();
        ASSERT_TRUE (moved) << "the sound did not move away from program " << program;

        hosted->setCurrentProgram (program);
        EXPECT_TRUE (hosted.awaitValues (expected))
            << "program " << program << " (" << reference->getProgramName (program) << ") chosen again";
        EXPECT_EQ (hosted->getCurrentProgram(), program);

        // The next trigger starts from another program, chosen the usual way.
        program = (program + 5) % hosted->getNumPrograms();
        hosted->setCurrentProgram (program);
        EXPECT_TRUE (hosted.awaitValues (reference.program (program)));
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedProgramAgain, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
