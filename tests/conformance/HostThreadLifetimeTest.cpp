// A host may build, use and destroy an instance on a thread of its own while the plug-in's message
// thread keeps running: JUCE's LV2 wrapper does exactly that, with the plug-in's own message
// thread running the instance's timers and asynchronous updates (the parameter tree writing the
// parameter values into its state, deliveries to the editor's copies) all the while. Here the
// message thread is the test's; it keeps dispatching while the host thread works. A callback that
// overlaps a build, a destruction or a host call on the same data rarely crashes at once; run
// under ThreadSanitizer (CASKEREL_TSAN) this is where those races show.
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace cskl::conformance
{
namespace
{
using HostThreads = SubjectTest;

TEST_P (HostThreads, InstancesLiveAndDieOnAHostThreadWhileTheMessageThreadRunsTheirTimers)
{
    std::atomic<bool> done { false };
    std::atomic<int> rounds { 0 };

    std::thread host ([&]
    {
        juce::Random random (31337);
        for (int round = 0; round < 12; ++round)
        {
            RunningProcessor processor (subject());
            if (! processor.loaded())
                break;

            const auto first = processor.state();
            const auto programs = std::max (1, processor->getNumPrograms());
            for (int step = 0; step < 30; ++step)
            {
                // What a host does from its own thread: automation, program changes, saving and
                // loading, blocks; each leaves the message thread something to do.
                randomise (processor.parameters(), random);
                processor->setCurrentProgram (random.nextInt (programs));
                processor.tick();
                if (step % 10 == 9)
                {
                    restore (*processor, first);
                }
                else if (step % 5 == 4)
                {
                    EXPECT_GT (processor.state().getSize(), 0u);
                }
                // Room for the message thread's timers to fire between the host's calls.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            ++rounds;
        }
        done = true;
    });

    while (! done)
        pumpMessages (5);
    host.join();
    pumpMessages (50);

    EXPECT_EQ (rounds.load(), 12);
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostThreads, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
