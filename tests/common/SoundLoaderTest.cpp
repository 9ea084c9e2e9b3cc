// A host's program choices and states load on the message thread, one at a time. Chosen on a
// host thread, the program has loaded when the call returns; chosen inside the audio callback,
// nothing happens there (no heap, no parameter change) and the message thread's next poll loads
// it. A value set while a job waits is set again after it; no value is ever taken back for the
// time at which it came; a host thread never waits for the message thread without bound.
#include "common/SoundLoader.h"

#include "support/AllocationGuard.h"
#include "support/HostThread.h"
#include "support/ProcessorShell.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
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
    // Jobs that ran off the message thread, or beside another job.
    std::atomic<int> offTheMessageThread { 0 }, overlapping { 0 };
    // Runs while a sound loads, after its first value and before the others.
    std::function<void()> duringLoad;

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
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offTheMessageThread;
        if (running.exchange (true))
            ++overlapping;
        for (size_t i = 0; i < sound.size(); ++i)
        {
            if (i == 1 && duringLoad)
                duringLoad();
            values[i]->setValueNotifyingHost (sound[i]);
        }
        running = false;
    }

    std::atomic<int> loaded { 0 };
    std::atomic<bool> running { false };
    // Made before the loader, which watches them.
    std::array<juce::AudioParameterFloat*, numParameters> makeParameters()
    {
        std::array<juce::AudioParameterFloat*, numParameters> made {};
        for (int i = 0; i < numParameters; ++i)
            addParameter (made[(size_t) i] = new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 },
                                                                             "P" + juce::String (i),
                                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        return made;
    }
    std::array<juce::AudioParameterFloat*, numParameters> values { makeParameters() };

public:
    cskl::SoundLoader sounds { *this, [this] (int index) { load (index); }, [this] (const void* data, int size) { restore (data, size); } };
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

TEST (SoundLoader, AProgramChosenOnAHostThreadHasLoadedOnTheMessageThreadWhenTheCallReturns)
{
    ProgrammedProcessor processor;
    HostEars host;
    processor.addListener (&host);

    for (const int program : { 2, 1, 0 })
    {
        Sound right {};
        int current = -1;
        cskl::test::onAHostThread ([&]
        {
            processor.setCurrentProgram (program);
            right = processor.sound();
            current = processor.getCurrentProgram();
        });
        EXPECT_TRUE (same (right, programs[(size_t) program])) << "program " << program;
        EXPECT_EQ (current, program);
        EXPECT_TRUE (same (host.heardSound(), programs[(size_t) program])) << "the host heard it as edits";
    }
    EXPECT_EQ (processor.offTheMessageThread.load(), 0);
    processor.removeListener (&host);
}

TEST (SoundLoader, AStateRestoredOnAHostThreadHasLoadedOnTheMessageThreadWhenTheCallReturns)
{
    ProgrammedProcessor processor;
    const auto blob = blobOf (stateSound);
    Sound right {};
    cskl::test::onAHostThread ([&]
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        right = processor.sound();
    });
    EXPECT_TRUE (same (right, stateSound));
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_EQ (processor.offTheMessageThread.load(), 0);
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

// A host chooses a program in its audio callback and then sets values, from that thread, the
// message thread (a person at the window) or a thread of its own, before the program has loaded:
// they came after the choice, so they stay, in the order they were set, over the program's.
TEST (SoundLoader, ValuesSetWhileAProgramWaitsStayInTheirOrder)
{
    ProgrammedProcessor processor;
    HostEars host;
    processor.addListener (&host);

    InTheAudioCallback ([&]
    {
        processor.setCurrentProgram (2);
        processor.hostSets (0, 0.05f);
        processor.hostSets (1, 0.06f);
    });
    processor.hostSets (1, 0.07f); // the window, later
    std::thread ([&] { processor.hostSets (2, 0.08f); }).join(); // a host thread, before the poll

    EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.sounds.programWaiting() < 0; }, 200));
    uitest::pumpFor (50);
    EXPECT_TRUE (same (processor.sound(), { 0.05f, 0.07f, 0.08f }));
    EXPECT_TRUE (same (host.heardSound(), { 0.05f, 0.07f, 0.08f })) << "the host heard the values that stay last";
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    processor.removeListener (&host);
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

// Programs and states from two host threads, and presets from the window, never load at once nor
// anywhere but on the message thread, and each call returns with its own job or a newer one done.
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
    EXPECT_EQ (processor.offTheMessageThread.load(), 0);
    EXPECT_EQ (processor.overlapping.load(), 0);
}

// A host that holds a lock of its own while it chooses a program, and takes the same lock when
// it hears an edit: the message thread, telling it of the program's values, waits for the host's
// thread, which waits for the message thread no longer than a second and then goes on.
TEST (SoundLoader, AHostThreadNeverWaitsWithoutBound)
{
    ProgrammedProcessor processor;
    struct LockingHost final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                const std::lock_guard<std::mutex> edit (lock);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::mutex lock;
    } host;
    processor.addListener (&host);

    const auto took = cskl::test::onAHostThread ([&]
    {
        const std::lock_guard<std::mutex> choosing (host.lock);
        processor.setCurrentProgram (2);
    });
    EXPECT_LT (took, cskl::SoundLoader::longestWaitMilliseconds + 500.0);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return same (processor.sound(), programs[2]); }));
    processor.removeListener (&host);
}

// Some hosts pass the plug-in's edits back later (JUCE's VST3 host, at its next timer tick, after
// what the host set meanwhile): when a host thread sets a value other than the one the message
// thread told it last, the message thread tells the host that value once the host's call has let
// go of the parameter, and the told value coming back before then leaves the host's. A value
// equal to the one told needs no telling.
TEST (SoundLoader, AHostThreadsValueIsToldBackFromTheMessageThread)
{
    ProgrammedProcessor processor;
    HostEars host;
    processor.addListener (&host);
    cskl::test::onAHostThread ([&] { processor.setCurrentProgram (1); });
    ASSERT_TRUE (same (host.heardSound(), programs[1]));

    cskl::test::onAHostThread ([&] { processor.hostSets (2, 0.25f); });
    EXPECT_TRUE (uitest::pumpUntil ([&] { return host.heard[2].load() == 0.25f; }, 500));
    EXPECT_NEAR (processor.sound()[2], 0.25f, 1.0e-6f);

    // JUCE's VST3 host relays the program's value, told before, after the host's own: the
    // host's stays.
    std::thread ([&]
    {
        processor.hostSets (1, 0.35f);
        processor.hostSets (1, programs[1][1]);
    }).join();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return host.heard[1].load() == 0.35f; }, 500));
    EXPECT_NEAR (processor.sound()[1], 0.35f, 1.0e-6f);

    // A program chosen after the host's value, before the message thread has told it: the
    // program's value stays.
    std::thread ([&] { processor.hostSets (2, 0.45f); }).join();
    processor.setCurrentProgram (2);
    uitest::pumpFor (100);
    EXPECT_TRUE (same (processor.sound(), programs[2]));
    EXPECT_TRUE (same (host.heardSound(), programs[2]));
    cskl::test::onAHostThread ([&] { processor.setCurrentProgram (1); });

    host.heard[0] = -1.0f;
    cskl::test::onAHostThread ([&] { processor.hostSets (0, programs[1][0]); });
    uitest::pumpFor (100);
    EXPECT_EQ (host.heard[0].load(), -1.0f) << "the value told last came again";
    processor.removeListener (&host);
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
