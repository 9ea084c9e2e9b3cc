// A program a host chooses inside its audio callback: that thread only leaves the choice, without
// touching the heap, and reads it back at once; the program then loads on the message thread, the
// one thread from which the format wrappers pass a changed value on to the host, and the host
// hears every value it sets. A program a host chooses, or a state it restores, on any other thread
// of its own has loaded when the call returns, also while the window's thread waits for that one.
#include "conformance/ProcessorHelpers.h"

#include "common/AudioCallbackScope.h"
#include "support/AllocationGuard.h"
#include "conformance/MessagePump.h"
#include "support/HostThread.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace cskl::conformance
{
namespace
{
using ProgramThreads = SubjectTest;

// What a format wrapper hears of parameter changes, by parameter index.
struct HostEars final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            heard[index] = value;
        else
            ++heardElsewhere;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> heard;
    std::atomic<int> heardElsewhere { 0 };
};

TEST_P (ProgramThreads, AProgramChosenInTheAudioCallbackLoadsOnTheMessageThreadAndTheHostHearsEveryValue)
{
    RunningProcessor processor (subject());
    ASSERT_TRUE (processor.loaded());
    const int count = processor->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";

    // Another instance, given each program on this, the message thread.
    auto reference = createChecked (subject());
    ASSERT_NE (reference, nullptr);
    const auto referenceParameters = productParameters (subject(), *reference);
    const auto& golden = goldenIdentity().parameters;

    HostEars host;
    processor->addListener (&host);
    juce::Random random (77);
    int failed = 0;
    // 1, 2, .. and 0 last: every choice is a change.
    for (int step = 1; step <= count && failed < 3; ++step)
    {
        const int program = step % count;
        SCOPED_TRACE ("program " + juce::String (program) + " (" + reference->getProgramName (program) + ")");
        const auto expected = programValues (product(), *reference, referenceParameters, program);

        scramble (product(), processor.parameters(), random);
        processor.tick();
        host.heard.clear();
        const auto before = processor.values();

        int readBack = -1;
        size_t heapCalls = 0;
        std::thread audio ([&]
        {
            const cskl::AudioCallbackScope insideTheCallback;
            const cskl::test::AllocationGuard guard;
            processor->setCurrentProgram (program);
            readBack = processor->getCurrentProgram();
            heapCalls = guard.allocations() + guard.deallocations();
        });
        audio.join();
        EXPECT_EQ (heapCalls, 0u) << "choosing a program used the heap on the host's thread";
        EXPECT_EQ (readBack, program) << "the host does not read back the program it chose";

        if (! processor.awaitValues (expected))
            ++failed;
        EXPECT_TRUE (sameValues (processor.parameters(), expected.values, expected.ignoring));
        EXPECT_EQ (processor->getCurrentProgram(), program);
        for (size_t i = 0; i < golden.size(); ++i)
        {
            auto* parameter = processor.parameters()[i];
            const auto& ignoring = expected.ignoring;
            const bool compared = std::find (ignoring.begin(), ignoring.end(), golden[i].id) == ignoring.end();
            if (parameter == nullptr || ! compared || parameter->getValue() == before[i])
                continue;
            const auto heard = host.heard.find (parameter->getParameterIndex());
            EXPECT_TRUE (heard != host.heard.end() && heard->second == parameter->getValue())
                << golden[i].id << " changed without the host hearing it on the message thread";
        }
    }
    EXPECT_EQ (host.heardElsewhere.load(), 0) << "changes heard off the message thread, where no host is told of them";
    processor->removeListener (&host);
}

TEST_P (ProgramThreads, AProgramChosenOnAHostThreadHasLoadedWhenTheCallReturns)
{
    RunningProcessor processor (subject());
    ASSERT_TRUE (processor.loaded());
    const int count = processor->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";

    auto reference = createChecked (subject());
    ASSERT_NE (reference, nullptr);
    const auto referenceParameters = productParameters (subject(), *reference);

    juce::Random random (78);
    int failed = 0;
    for (int step = 1; step <= count && failed < 3; ++step)
    {
        const int program = step % count;
        SCOPED_TRACE ("program " + juce::String (program) + " (" + reference->getProgramName (program) + ")");
        const auto expected = programValues (product(), *reference, referenceParameters, program);
        scramble (product(), processor.parameters(), random);
        processor.tick();

        // Mirrors of a model follow it from the product's own timer; the model itself is its state.
        auto ignoring = expected.ignoring;
        ignoring.insert (ignoring.end(), product().mirrorParameters.begin(), product().mirrorParameters.end());
        ::testing::AssertionResult loaded = ::testing::AssertionFailure();
        cskl::test::onAHostThread ([&]
        {
            processor->setCurrentProgram (program);
            loaded = sameValues (processor.parameters(), expected.values, ignoring);
        });
        EXPECT_TRUE (loaded);
        failed += loaded ? 0 : 1;
    }
}

// A host's worker restores a state and then chooses a program while the thread that runs the
// plug-in's window waits for it, as in a session load: each call returns within a quarter of a
// second, and what the host reads and saves right after is what it restored or chose.
TEST_P (ProgramThreads, AWorkersStateAndProgramHaveLoadedWhileTheWindowsThreadWaits)
{
    RunningProcessor processor (subject());
    ASSERT_TRUE (processor.loaded());
    const int count = processor->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";
    auto reference = createChecked (subject());
    ASSERT_NE (reference, nullptr);
    const auto referenceParameters = productParameters (subject(), *reference);

    // The state of the last program, saved by another instance; the first program is chosen after.
    const int restored = count - 1, chosen = 0;
    const auto expectedState = programValues (product(), *reference, referenceParameters, restored);
    const auto savedState = stateOf (*reference);
    const auto expectedProgram = programValues (product(), *reference, referenceParameters, chosen);
    auto ignoring = expectedState.ignoring;
    ignoring.insert (ignoring.end(), expectedProgram.ignoring.begin(), expectedProgram.ignoring.end());
    ignoring.insert (ignoring.end(), product().mirrorParameters.begin(), product().mirrorParameters.end());

    // Whether a saved state holds the expected values, read back by a fresh instance.
    const auto holds = [&] (const juce::MemoryBlock& saved, const ProgramValues& expected)
    {
        auto reader = createChecked (subject());
        restore (*reader, saved);
        return sameValues (productParameters (subject(), *reader), expected.values, ignoring);
    };

    std::unique_ptr<juce::AudioProcessorEditor> window (processor->createEditorIfNeeded());
    processor->setCurrentProgram (1 % count);
    processor.tick();
    pumpMessages (200);

    ::testing::AssertionResult loaded = ::testing::AssertionFailure();
    juce::MemoryBlock saved;
    auto took = cskl::test::onAWorkerWhileTheMessageThreadWaits ([&]
    {
        processor->setStateInformation (savedState.getData(), (int) savedState.getSize());
        loaded = sameValues (processor.parameters(), expectedState.values, ignoring);
        saved = processor.state();
    });
    EXPECT_LT (took, 250.0) << "the state's call";
    EXPECT_TRUE (loaded) << "the state's values right after the call";
    EXPECT_TRUE (holds (saved, expectedState)) << "the state saved right after the call";
    pumpMessages (100);

    int current = -2;
    took = cskl::test::onAWorkerWhileTheMessageThreadWaits ([&]
    {
        processor->setCurrentProgram (chosen);
        current = processor->getCurrentProgram();
        loaded = sameValues (processor.parameters(), expectedProgram.values, ignoring);
        saved = processor.state();
    });
    EXPECT_LT (took, 250.0) << "the program's call";
    EXPECT_EQ (current, chosen);
    EXPECT_TRUE (loaded) << "the program's values right after the call";
    EXPECT_TRUE (holds (saved, expectedProgram)) << "the state saved right after the program";

    pumpMessages (100);
    if (window != nullptr)
        processor->editorBeingDeleted (window.get());
}

INSTANTIATE_TEST_SUITE_P (Conformance, ProgramThreads, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
