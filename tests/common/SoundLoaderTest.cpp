// A host's program choices and states load on the thread that asks, at once, one at a time, and
// the window is shown them on the message thread afterwards. Chosen inside the audio callback,
// nothing happens there (no heap, no parameter change) and the message thread's next poll loads
// it; a value set while it waits is set again after it. No value is ever taken back for the time
// at which it came or for being equal to another, and the loader never tells the host a value of
// the host's own.
#include "common/SoundLoader.h"

#include "common/FiniteTextParameters.h"

#include "support/AllocationGuard.h"
#include "support/HostThread.h"
#include "support/ProcessorShell.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int numParameters = 3;
using Sound = std::array<float, numParameters>;

// Three programs of a three-parameter sound; no two share a value, so every load changes all.
const std::array<Sound, 3> programs { { { 0.1f, 0.2f, 0.3f }, { 0.4f, 0.5f, 0.6f }, { 0.7f, 0.8f, 0.9f } } };
const Sound stateSound { 0.15f, 0.25f, 0.35f };

// The parameters keep their values in their own units, which may round in the last bit.
bool same (const Sound& a, const Sound& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            return false;
    return true;
}

juce::MemoryBlock blobOf (const Sound& sound)
{
    return { sound.data(), sizeof (Sound) };
}

// A processor that loads its programs and states through the loader, as every product does. Its
// state blob is the sound itself.
class ProgrammedProcessor final : public cskl::test::ProcessorShell
{
public:
    ProgrammedProcessor() { load (0); }

    int getNumPrograms() override { return (int) programs.size(); }
    int getCurrentProgram() override
    {
        const int waiting = sounds.programWaiting();
        return waiting >= 0 ? waiting : loaded.load();
    }
    void setCurrentProgram (int index) override
    {
        if (juce::isPositiveAndBelow (index, getNumPrograms()))
            sounds.chooseProgram (index);
    }
    void setStateInformation (const void* data, int size) override { sounds.restore (data, size); }

    Sound sound() const
    {
        Sound s {};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = values[i]->get();
        return s;
    }

    // A host's write to parameter `index`.
    void hostSets (int index, float value) { values[(size_t) index]->setValueNotifyingHost (value); }

    std::atomic<int> loads { 0 };
    // Counts the loads too, and may outlive the processor.
    std::atomic<int>* loadsSeenOutside = nullptr;
    // Jobs that ran beside another job, and off the message thread.
    std::atomic<int> overlapping { 0 }, loadsOffTheMessageThread { 0 };
    // Runs while a sound loads, after its first value and before the others.
    std::function<void()> duringLoad;
    // Set when a load has ended, and may outlive the processor.
    std::atomic<bool>* loadEnded = nullptr;
    // The window's part of a load: how often it ran, and how often anywhere but on the message
    // thread (or a thread holding it locked).
    std::atomic<int> shown { 0 }, shownOffTheMessageThread { 0 };

private:
    void load (int index)
    {
        ++loads;
        if (loadsSeenOutside != nullptr)
            ++*loadsSeenOutside;
        setSound (programs[(size_t) index]);
        loaded = index;
    }

    void restore (const void* data, int size)
    {
        Sound sound {};
        if (size != (int) sizeof (Sound))
            return;
        std::memcpy (sound.data(), data, sizeof (Sound));
        setSound (sound);
        loaded = -1;
    }

    void setSound (const Sound& sound)
    {
        if (running.exchange (true))
            ++overlapping;
        if (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
            ++loadsOffTheMessageThread;
        for (size_t i = 0; i < sound.size(); ++i)
        {
            if (i == 1 && duringLoad)
                duringLoad();
            values[i]->setValueNotifyingHost (sound[i]);
        }
        running = false;
        if (loadEnded != nullptr)
            *loadEnded = true;
    }

    std::atomic<int> loaded { 0 };
    std::atomic<bool> running { false };
    // Made before the loader, which watches them. A host's NaN leaves the value played, as in
    // every product.
    std::array<cskl::FloatParameter*, numParameters> makeParameters()
    {
        std::array<cskl::FloatParameter*, numParameters> made {};
        for (int i = 0; i < numParameters; ++i)
            addParameter (made[(size_t) i] = new cskl::FloatParameter (juce::ParameterID { "p" + juce::String (i), 1 },
                                                                             "P" + juce::String (i),
                                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        return made;
    }
    std::array<cskl::FloatParameter*, numParameters> values { makeParameters() };

public:
    cskl::SoundLoader sounds { *this, [this] (int index) { load (index); }, [this] (const void* data, int size) { restore (data, size); },
                               [this] { show(); } };

private:
    void show()
    {
        if (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
            ++shownOffTheMessageThread;
        ++shown;
    }
};

// What a plug-in wrapper hears of parameter changes. JUCE's VST3 wrapper passes a change on to the
// host as an edit only when it hears it on the message thread.
struct HostEars final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            heard[(size_t) index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::array<std::atomic<float>, numParameters> heard { -1.0f, -1.0f, -1.0f };
    Sound heardSound() const { return { heard[0].load(), heard[1].load(), heard[2].load() }; }
};

// Runs `call` on a thread of its own inside an audio callback, as a host that chooses a program
// from its render call, counting its heap calls.
struct InTheAudioCallback
{
    explicit InTheAudioCallback (const std::function<void()>& call)
    {
        std::thread audio ([&]
        {
            const cskl::AudioCallbackScope insideTheCallback;
            const cskl::test::AllocationGuard guard;
            call();
            heapCalls = guard.allocations() + guard.deallocations();
        });
        audio.join();
    }
    size_t heapCalls = 0;
};

// A host restores or chooses from a thread of its own, while the message thread dispatches or while
// it waits for that thread and runs nothing (a session load): either way the call returns with the
// job loaded, so what the host saves, reads or renders right after is what it chose. A state loads
// on the host's thread at once; a program on the message thread when that runs, else on the host's
// thread once the wait for the message thread is over. The window is shown it on the message thread.
TEST (SoundLoader, AHostThreadsJobHasLoadedWhenTheCallReturnsWhateverTheMessageThreadDoes)
{
    const auto blob = blobOf (stateSound);
    constexpr double bound = cskl::SoundLoader::longestWaitMilliseconds;
    struct Case
    {
        const char* name;
        std::function<void (ProgrammedProcessor&)> call;
        Sound expected;
        int program;
    };
    const std::vector<Case> cases {
        { "a program", [] (auto& p) { p.setCurrentProgram (2); }, programs[2], 2 },
        { "another program", [] (auto& p) { p.setCurrentProgram (1); }, programs[1], 1 },
        { "a state", [&] (auto& p) { p.setStateInformation (blob.getData(), (int) blob.getSize()); }, stateSound, -1 },
    };
    for (const bool messageThreadWaits : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (messageThreadWaits ? ", the message thread waiting" : ", the message thread running"));
            const bool aProgram = c.program >= 0;
            ProgrammedProcessor processor;
            uitest::pumpFor (30);
            processor.shown = 0;
            Sound right {};
            int current = -2, shownAtReturn = -1;
            const auto call = [&]
            {
                c.call (processor);
                right = processor.sound();
                current = processor.getCurrentProgram();
                shownAtReturn = processor.shown.load();
            };
            const double took = messageThreadWaits ? cskl::test::onAWorkerWhileTheMessageThreadWaits (call)
                                                   : cskl::test::onAHostThread (call);
            if (aProgram && messageThreadWaits)
            {
                EXPECT_GE (took, bound - 5.0) << "it did not wait for the message thread";
                EXPECT_LT (took, bound + 50.0);
            }
            else
            {
                EXPECT_LT (took, bound / 2.0);
            }
            EXPECT_TRUE (same (right, c.expected));
            EXPECT_EQ (current, c.program);
            EXPECT_EQ (processor.loadsOffTheMessageThread.load(), aProgram && ! messageThreadWaits ? 0 : 1)
                << "where it loaded";
            if (messageThreadWaits)
                EXPECT_EQ (shownAtReturn, 0) << "the window's part ran on the host's thread";
            EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.shown.load() > 0; }, 500)) << "the window was never shown the load";
            EXPECT_EQ (processor.shownOffTheMessageThread.load(), 0);
        }
    }
}

// A program the host's own thread had to load (the message thread was waiting for it) is told to
// the host from the message thread once it runs, since a wrapper passes edits made elsewhere on
// only with a block, which some hosts never take: each value, unless someone set it since, as the
// host does right after its call here. A state is not told: it reaches the host with itself.
TEST (SoundLoader, AProgramLoadedOffTheMessageThreadIsToldFromItSaveWhatWasSetSince)
{
    const auto blob = blobOf (stateSound);
    for (const bool aState : { false, true })
    {
        SCOPED_TRACE (aState ? "a state" : "a program");
        ProgrammedProcessor processor;
        HostEars host;
        processor.addListener (&host);
        cskl::test::onAWorkerWhileTheMessageThreadWaits ([&]
        {
            if (aState)
                processor.setStateInformation (blob.getData(), (int) blob.getSize());
            else
                processor.setCurrentProgram (2);
            processor.hostSets (1, 0.95f);
        });
        EXPECT_TRUE (same (host.heardSound(), { -1.0f, -1.0f, -1.0f }));
        uitest::pumpFor (100);
        if (aState)
            EXPECT_TRUE (same (host.heardSound(), { -1.0f, -1.0f, -1.0f }));
        else
            EXPECT_TRUE (same (host.heardSound(), { programs[2][0], -1.0f, programs[2][2] }));
        EXPECT_TRUE (same (processor.sound(), { aState ? stateSound[0] : programs[2][0], 0.95f, aState ? stateSound[2] : programs[2][2] }));
        processor.removeListener (&host);
    }
}

// A thread that holds the message thread locked is the message thread for as long as it holds it:
// the window is shown the load before the call returns.
TEST (SoundLoader, AThreadHoldingTheMessageLockShowsTheWindowAtOnce)
{
    ProgrammedProcessor processor;
    uitest::pumpFor (30);
    processor.shown = 0;
    int shownAtReturn = -1;
    cskl::test::onAHostThread ([&]
    {
        const juce::MessageManagerLock hold;
        processor.setCurrentProgram (2);
        shownAtReturn = processor.shown.load();
    });
    EXPECT_EQ (shownAtReturn, 1);
    EXPECT_TRUE (same (processor.sound(), programs[2]));
    EXPECT_EQ (processor.shownOffTheMessageThread.load(), 0);
}

TEST (SoundLoader, AProgramChosenInTheAudioCallbackLoadsAtTheNextPoll)
{
    ProgrammedProcessor processor;
    HostEars host;
    processor.addListener (&host);

    int readBack = -1;
    const InTheAudioCallback call ([&]
    {
        processor.setCurrentProgram (2);
        readBack = processor.getCurrentProgram();
    });
    EXPECT_EQ (call.heapCalls, 0u) << "the choosing thread used the heap";
    EXPECT_EQ (readBack, 2) << "the host reads back its choice at once";
    EXPECT_TRUE (same (processor.sound(), programs[0])) << "nothing loads on the choosing thread";

    // The poll runs fifty times a second: the program lands within a few of its periods.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return same (processor.sound(), programs[2]); }, 200));
    EXPECT_TRUE (same (host.heardSound(), programs[2]));
    EXPECT_EQ (processor.sounds.programWaiting(), -1);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    processor.removeListener (&host);

    // Fifty polls a second: half the choices land within two periods of being made.
    std::vector<double> delays;
    for (int i = 0; i < 9; ++i)
    {
        uitest::pumpFor (7 * (i % 3)); // choices at different points of the poll's period
        const int chosen = i % 2;
        InTheAudioCallback ([&] { processor.setCurrentProgram (chosen); });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return same (processor.sound(), programs[(size_t) chosen]); }, 500));
        delays.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::nth_element (delays.begin(), delays.begin() + 4, delays.end());
    EXPECT_LT (delays[4], 40.0) << "the median wait for the poll";
}

// Of two jobs waiting, the newer runs; nothing loads twice.
TEST (SoundLoader, TheNewerOfTwoWaitingJobsRuns)
{
    const auto blob = blobOf (stateSound);
    struct Case
    {
        const char* name;
        std::function<void (ProgrammedProcessor&)> host;
        Sound expected;
        int program;
        int loads;
    };
    const std::vector<Case> cases {
        { "two choices in the audio callback",
          [] (auto& p) { InTheAudioCallback ([&] { p.setCurrentProgram (1); p.setCurrentProgram (2); }); }, programs[2], 2, 1 },
        { "a state after a choice, both before the poll",
          [&] (auto& p) { InTheAudioCallback ([&] { p.setCurrentProgram (1); p.setStateInformation (blob.getData(), (int) blob.getSize()); }); },
          stateSound, -1, 0 },
        { "a choice after a state, both before the poll",
          [&] (auto& p) { InTheAudioCallback ([&] { p.setStateInformation (blob.getData(), (int) blob.getSize()); p.setCurrentProgram (2); }); },
          programs[2], 2, 1 },
        { "a choice on the message thread after one in the audio callback",
          [] (auto& p) { InTheAudioCallback ([&] { p.setCurrentProgram (2); }); p.setCurrentProgram (1); }, programs[1], 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgrammedProcessor processor;
        processor.loads = 0;
        c.host (processor);
        uitest::pumpFor (100); // several polls: nothing else may land
        EXPECT_TRUE (same (processor.sound(), c.expected));
        EXPECT_EQ (processor.getCurrentProgram(), c.program);
        EXPECT_EQ (processor.loads.load(), c.loads);
    }
}

// A host chooses a program or restores a state in its audio callback and then sets values, from
// that thread, the message thread (a person at the window) or a thread of its own, before the job
// has run: they came after it, so they stay, in the order they were set, over the job's.
TEST (SoundLoader, ValuesSetWhileAJobWaitsStayInTheirOrder)
{
    const auto blob = blobOf (stateSound);
    for (const bool aState : { false, true })
    {
        SCOPED_TRACE (aState ? "a state" : "a program");
        ProgrammedProcessor processor;
        HostEars host;
        processor.addListener (&host);

        InTheAudioCallback ([&]
        {
            if (aState)
                processor.setStateInformation (blob.getData(), (int) blob.getSize());
            else
                processor.setCurrentProgram (2);
            processor.hostSets (0, 0.05f);
            processor.hostSets (1, 0.06f);
        });
        processor.hostSets (1, 0.07f); // the window, later
        std::thread ([&] { processor.hostSets (2, 0.08f); }).join(); // a host thread, before the poll

        EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.shown.load() > 0; }, 300));
        uitest::pumpFor (50);
        EXPECT_TRUE (same (processor.sound(), { 0.05f, 0.07f, 0.08f }));
        EXPECT_TRUE (same (host.heardSound(), { 0.05f, 0.07f, 0.08f })) << "the host heard the values that stay last";
        EXPECT_EQ (processor.getCurrentProgram(), aState ? -1 : 2);
        processor.removeListener (&host);
    }
}

// No value set on purpose is ever taken back, however long nothing renders: a value set back to
// the program's own, by a host thread or by a person at the window, stays.
TEST (SoundLoader, AValueSetBackToTheProgramsOwnStaysWhileNothingRenders)
{
    for (const bool fromAHostThread : { true, false })
    {
        SCOPED_TRACE (fromAHostThread ? "a host thread" : "the window");
        ProgrammedProcessor processor;
        cskl::test::onAHostThread ([&] { processor.setCurrentProgram (1); });
        const float programs1 = programs[1][0];
        const auto set = [&] (float value)
        {
            if (fromAHostThread)
                cskl::test::onAHostThread ([&] { processor.hostSets (0, value); });
            else
                processor.hostSets (0, value);
        };
        set (0.7f);
        uitest::pumpFor (100);
        set (programs1);
        uitest::pumpFor (300);
        EXPECT_NEAR (processor.sound()[0], programs1, 1.0e-6f);
        set (0.7f);
        uitest::pumpFor (100);
        EXPECT_NEAR (processor.sound()[0], 0.7f, 1.0e-6f);
    }
}

// Programs and states from two host threads, and presets from the window, never load at once, and
// each call returns with its own job or a newer one done.
TEST (SoundLoader, ProgramsAndStatesFromSeveralThreadsNeverInterleave)
{
    ProgrammedProcessor processor;
    processor.duringLoad = [] { std::this_thread::yield(); };
    const auto blob = blobOf (stateSound);
    std::atomic<bool> stop { false };
    std::atomic<int> calls { 0 }, finished { 0 };
    std::thread programsThread ([&]
    {
        for (int i = 0; ! stop; ++i, ++calls)
            processor.setCurrentProgram (i % 3);
        ++finished;
    });
    std::thread statesThread ([&]
    {
        for (; ! stop; ++calls)
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        ++finished;
    });
    const auto end = juce::Time::getMillisecondCounter() + 500;
    for (int i = 0; juce::Time::getMillisecondCounter() < end; ++i)
    {
        uitest::pumpFor (1);
        processor.setCurrentProgram (i % 3); // the window's preset menu
    }
    stop = true;
    uitest::pumpUntil ([&] { return finished.load() == 2; }, 5000);
    programsThread.join();
    statesThread.join();
    EXPECT_GT (calls.load(), 10);
    EXPECT_EQ (processor.overlapping.load(), 0);
}

// A call that finds another thread loading hands its job to that thread and waits for it, a
// quarter of a second at most: it returns with its job run when the other load is quick, and goes
// on when the other load waits for something the caller holds (a host's lock, taken when the
// loading thread tells it of an edit); its job then runs as soon as that load ends.
TEST (SoundLoader, ACallBesideAnotherLoadWaitsForItsJobWithinABound)
{
    for (const bool otherLoadWaitsForTheCaller : { false, true })
    {
        SCOPED_TRACE (otherLoadWaitsForTheCaller ? "the other load waits for the caller's lock" : "the other load is quick");
        ProgrammedProcessor processor;
        std::mutex hostsLock;
        std::thread caller;
        double callerTook = -1.0;
        Sound soundAtReturn {};
        processor.duringLoad = [&]
        {
            if (caller.joinable())
                return;
            // The caller, on a thread of its own, starts while this load runs.
            caller = std::thread ([&]
            {
                const std::lock_guard<std::mutex> holding (hostsLock);
                const auto start = juce::Time::getMillisecondCounterHiRes();
                processor.setCurrentProgram (1);
                callerTook = juce::Time::getMillisecondCounterHiRes() - start;
                soundAtReturn = processor.sound();
            });
            juce::Thread::sleep (20);
            if (otherLoadWaitsForTheCaller)
                const std::lock_guard<std::mutex> edit (hostsLock);
            else
                juce::Thread::sleep (30);
        };
        std::thread first ([&] { processor.setCurrentProgram (2); });
        first.join();
        caller.join();
        const auto took = callerTook;
        if (otherLoadWaitsForTheCaller)
        {
            EXPECT_GE (took, cskl::SoundLoader::longestWaitMilliseconds - 5.0) << "it waited for its job";
            EXPECT_LT (took, cskl::SoundLoader::longestWaitMilliseconds + 150.0) << "it waited without bound";
        }
        else
        {
            EXPECT_TRUE (same (soundAtReturn, programs[1])) << "it returned before its job ran";
            EXPECT_LT (took, cskl::SoundLoader::longestWaitMilliseconds);
        }
        EXPECT_TRUE (uitest::pumpUntil ([&] { return same (processor.sound(), programs[1]); }, 500)) << "the newer job never ran";
        EXPECT_EQ (processor.overlapping.load(), 0);
        processor.duringLoad = nullptr;
    }
}

// The loader tells the host nothing of its own: a host thread's values, a NaN among them, reach
// the host from the host alone, and a value set back to the program's own stays however soon it
// comes after another. (A wrapper tells the host of a change it hears on the message thread as the
// plug-in's edit.)
TEST (SoundLoader, AHostsValuesAreNeverToldBackAndNeverUndone)
{
    ProgrammedProcessor processor;
    HostEars host;
    processor.addListener (&host);
    cskl::test::onAHostThread ([&] { processor.setCurrentProgram (1); });
    uitest::pumpFor (50);
    for (auto& heard : host.heard)
        heard = -1.0f;

    cskl::test::onAHostThread ([&]
    {
        processor.hostSets (0, std::numeric_limits<float>::quiet_NaN());
        processor.hostSets (1, 0.7f);
        processor.hostSets (1, programs[1][1]);
        processor.hostSets (2, std::numeric_limits<float>::infinity());
    });
    uitest::pumpFor (150);
    EXPECT_TRUE (same (host.heardSound(), { -1.0f, -1.0f, -1.0f })) << "the loader told the host a value of the host's";
    EXPECT_NEAR (processor.sound()[1], programs[1][1], 1.0e-6f) << "the host's last value was undone";
    EXPECT_TRUE (std::isfinite (processor.sound()[0]));

    // The same while a program chosen in the audio callback waits: the host's finite value is set
    // again after the program, its NaN is not.
    InTheAudioCallback ([&]
    {
        processor.setCurrentProgram (2);
        processor.hostSets (0, std::numeric_limits<float>::quiet_NaN());
        processor.hostSets (1, 0.55f);
    });
    EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.sounds.programWaiting() < 0; }, 500));
    uitest::pumpFor (50);
    EXPECT_TRUE (same (processor.sound(), { programs[2][0], 0.55f, programs[2][2] }));
    for (const auto& heard : host.heard)
        EXPECT_TRUE (std::isfinite (heard.load()));
    processor.removeListener (&host);
}

// The product's own writes while a program chosen in the audio callback waits (a timer copying its
// sound into its parameters) are never taken for a host's: the program's values stay.
TEST (SoundLoader, TheProductsOwnWritesAreNeverSetAgainOverAProgram)
{
    ProgrammedProcessor processor;
    InTheAudioCallback ([&] { processor.setCurrentProgram (2); });
    {
        const cskl::SoundLoader::OwnWrites own (processor.sounds);
        processor.hostSets (0, 0.33f);
        processor.hostSets (2, 0.66f);
    }
    EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.sounds.programWaiting() < 0; }, 500));
    uitest::pumpFor (50);
    EXPECT_TRUE (same (processor.sound(), programs[2]));
}

// A host deletes the instance on a thread of its own (a wrapper's terminate, an LV2 cleanup) while
// the message thread's poll is loading a program: the deletion waits for that load, and nothing
// the poll touches afterwards is gone.
TEST (SoundLoader, DeletedOnAnotherThreadWhileThePollLoads)
{
    for (int round = 0; round < 3; ++round)
    {
        auto processor = std::make_unique<ProgrammedProcessor>();
        std::atomic<bool> loadEnded { false }, endedWhenDeleted { false }, deleted { false };
        std::thread deleter;
        processor->duringLoad = [&]
        {
            deleter = std::thread ([&]
            {
                processor.reset();
                endedWhenDeleted = loadEnded.load();
                deleted = true;
            });
            juce::Thread::sleep (30);
        };
        processor->loadEnded = &loadEnded;
        InTheAudioCallback ([&] { processor->setCurrentProgram (1 + round % 2); });
        EXPECT_TRUE (uitest::pumpUntil ([&] { return deleted.load(); }, 2000));
        deleter.join();
        EXPECT_TRUE (endedWhenDeleted.load()) << "the instance went while its poll was loading";
        uitest::pumpFor (60); // the poll's timer goes on the message thread
    }
}

TEST (SoundLoader, AWaitingProgramDiesWithTheProcessor)
{
    std::atomic<int> loads { 0 };
    {
        ProgrammedProcessor processor;
        processor.loadsSeenOutside = &loads;
        InTheAudioCallback ([&] { processor.setCurrentProgram (1); });
    }
    uitest::pumpFor (100);
    EXPECT_EQ (loads.load(), 0);
}
} // namespace
