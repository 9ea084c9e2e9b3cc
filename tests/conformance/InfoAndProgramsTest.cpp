// What a host reads before it plays a note: name, latency, tail, MIDI flags and the program list.
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include "support/ProcessorRenderer.h"

namespace cskl::conformance
{
namespace
{
using InfoAndPrograms = SubjectTest;

TEST_P (InfoAndPrograms, ReportsNameTailAndMidiFlags)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);

    EXPECT_EQ (processor->getName(), product().name);
    EXPECT_EQ (processor->acceptsMidi(), product().acceptsMidi);
    EXPECT_EQ (processor->producesMidi(), product().producesMidi);
    EXPECT_EQ (processor->isMidiEffect(), product().isMidiEffect);

    if (subject().reportsTail())
    {
        // A wrapper may pass the tail on in whole samples.
        cskl::test::ProcessorRenderer host (*processor, 48000.0, 512);
        EXPECT_NEAR (processor->getTailLengthSeconds(), product().tailSeconds, 1.0 / 48000.0);
    }
}

TEST_P (InfoAndPrograms, ReportsTheLatencyAtEverySampleRate)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);

    for (double rate : sampleRates())
    {
        cskl::test::ProcessorRenderer host (*processor, rate, 512);
        ASSERT_TRUE (host.layoutAccepted());
        // An LV2 plug-in reports its latency through an output port, set when it first runs; a
        // VST3 plug-in that learns its latency when activated tells the host through a restart
        // request that arrives on the host's message loop.
        host.render (noise (2, 512, 1), cskl::test::BlockPlan::fixed (512));
        const int expected = product().latencySamples (rate);
        for (int wait = 0; wait < 100 && processor->getLatencySamples() != expected; ++wait)
            pumpMessages (10);
        EXPECT_EQ (processor->getLatencySamples(), expected) << "at " << rate << " Hz";
        processor->releaseResources();
    }
}

TEST_P (InfoAndPrograms, ListsTheFactoryProgramsByName)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);

    juce::StringArray names;
    for (int i = 0; i < processor->getNumPrograms(); ++i)
        names.add (processor->getProgramName (i));
    auto expected = goldenIdentity().programs;
    if (! subject().programsKeepTheirOrder())
    {
        names.sort (false);
        expected.sort (false);
    }
    EXPECT_EQ (names.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

// A program sets the whole sound: whatever was chosen or automated before, switching to it gives
// the same values (where the host reads the plug-in's values directly) and the same state (where
// a program sets all of it), and the host reads back the program it chose.
TEST_P (InfoAndPrograms, SwitchingProgramsInAnyOrderIsRepeatable)
{
    RunningProcessor processor (subject());
    ASSERT_TRUE (processor.loaded());
    const int count = processor->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";
    const bool programSetsTheState = product().keptByPrograms.empty();

    std::vector<juce::MemoryBlock> stateOfProgram;
    std::vector<Values> valuesOfProgram;
    const bool waitForTheState = programSetsTheState && subject().programLoadsLater();
    for (int i = 0; i < count; ++i)
    {
        const auto before = processor.state();
        processor->setCurrentProgram (i);
        processor.tick();
        EXPECT_EQ (processor->getCurrentProgram(), i);
        if (waitForTheState)
            awaitSteadyState (processor, before);
        stateOfProgram.push_back (processor.state());
        valuesOfProgram.push_back (processor.values());
    }

    juce::Random random (20240611);
    auto switchTo = [&] (int program, const juce::String& when)
    {
        processor->setCurrentProgram (program);
        processor.tick();
        EXPECT_EQ (processor->getCurrentProgram(), program) << when;
        if (programSetsTheState)
        {
            for (int wait = 0; waitForTheState && wait < 200 && processor.state() != stateOfProgram[(size_t) program]; ++wait)
            {
                pumpMessages (10);
                processor.tick();
            }
            EXPECT_EQ (processor.state(), stateOfProgram[(size_t) program]) << "program " << program << " " << when;
        }
        if (subject().host == Host::inProcess)
        {
            EXPECT_TRUE (sameValues (processor.parameters(), valuesOfProgram[(size_t) program], product().keptByPrograms))
                << "program " << program << " " << when;
        }
    };

    for (int step = 0; step < 3 * count; ++step)
    {
        // A switch goes to another program: JUCE's VST3 wrapper ignores a host choosing the
        // program that is already current.
        const int program = (processor->getCurrentProgram() + 1 + random.nextInt (count - 1)) % count;
        if (step % 2 == 1)
        {
            randomise (processor.parameters(), random);
            processor.tick();
        }
        switchTo (program, "at step " + juce::String (step));
    }

    if (processor->getCurrentProgram() != 0)
        switchTo (0, "back at the start");
}

INSTANTIATE_TEST_SUITE_P (Conformance, InfoAndPrograms, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
