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
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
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

constexpr double bound = cskl::SoundLoader::longestWaitMilliseconds;
// The message thread's poll runs fifty times a second.
constexpr int pollPeriod = 20;

// Runs the message loop until the poll has run `count` times more: each round lets a period pass
// and then runs every timer due by then, however late a busy machine runs them.
void runPolls (int count)
{
    for (int i = 0; i < count; ++i)
    {
        uitest::pumpFor (pollPeriod + 1);
        ASSERT_TRUE (uitest::runTimersDueNow());
    }
}

// A thread's id, and whether the thread sleeps in the kernel on a lock or a condition (a futex),
// as one waiting for a turn does: the step that needs it waiting goes on only then, however slowly
// a busy machine brings it there.
pid_t thisThreadsId()
{
    return (pid_t) ::syscall (SYS_gettid);
}

bool sleepsOnALock (pid_t thread)
{
    std::ifstream calls ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    long call = -1;
    return (calls >> call) && call == SYS_futex;
}

// A host's call on a thread of its own: its thread's id is known before the call, and how long the
// call took, what it left and whether it has returned, after.
template <typename Result>
struct HostCall
{
    HostCall (std::function<Result()> call)
        : thread ([this, call = std::move (call)]
          {
              id = thisThreadsId();
              const auto start = juce::Time::getMillisecondCounterHiRes();
              result = call();
              took = juce::Time::getMillisecondCounterHiRes() - start;
              returned = true;
          })
    {
    }

    ~HostCall()
    {
        if (thread.joinable())
            thread.join();
    }

    // True once the call sleeps on a lock; false when it returned first (or not in 10 s).
    bool waitsOnALock() const
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! returned.load() && juce::Time::getMillisecondCounter() < end)
        {
            if (const auto thread = id.load(); thread != 0 && sleepsOnALock (thread))
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    // Dispatches messages until the call has returned (10 s at most), then joins it.
    void end()
    {
        uitest::pumpUntil ([this] { return returned.load(); }, 10000);
        thread.join();
    }

    std::atomic<pid_t> id { 0 };
    std::atomic<bool> returned { false };
    double took = -1.0;
    Result result {};
    std::thread thread;
};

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

    // The window's own load (a preset from its menu), which holds a turn while it sets the sound;
    // `midway` runs after its first value. Returns how many jobs the loader ran meanwhile.
    int windowLoads (const Sound& sound, const std::function<void()>& midway)
    {
        const cskl::SoundLoader::Turn turn (sounds);
        windowLoading = true;
        const int jobsBefore = loads + restores;
        for (size_t i = 0; i < sound.size(); ++i)
        {
            if (i == 1)
                midway();
            values[i]->setValueNotifyingHost (sound[i]);
        }
        const int jobsMeanwhile = loads + restores - jobsBefore;
        windowLoading = false;
        return jobsMeanwhile;
    }
    std::atomic<bool> windowLoading { false };

    std::atomic<int> loads { 0 }, restores { 0 };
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
        ++restores;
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
        {
            heard[(size_t) index] = value;
            ++times[(size_t) index];
        }
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::array<std::atomic<float>, numParameters> heard { -1.0f, -1.0f, -1.0f };
    std::array<std::atomic<int>, numParameters> times { 0, 0, 0 };
    Sound heardSound() const { return { heard[0].load(), heard[1].load(), heard[2].load() }; }
    std::array<int, numParameters> heardTimes() const { return { times[0].load(), times[1].load(), times[2].load() }; }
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
// (A message thread that a busy machine keeps from coming within the bound leaves the program to
// the host's thread, after the bound: allowed. A state's call, which waits for nothing, has only to
// beat the bound once in each of the two ways.)
TEST (SoundLoader, AHostThreadsJobHasLoadedWhenTheCallReturnsWhateverTheMessageThreadDoes)
{
    const auto blob = blobOf (stateSound), otherBlob = blobOf ({ 0.45f, 0.55f, 0.65f });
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
        { "another state", [&] (auto& p) { p.setStateInformation (otherBlob.getData(), (int) otherBlob.getSize()); }, { 0.45f, 0.55f, 0.65f }, -1 },
    };
    for (const bool messageThreadWaits : { false, true })
    {
        double quickestState = 1.0e9;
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
                EXPECT_GE (took, bound - 1.0) << "it did not wait for the message thread";
            if (! aProgram)
                quickestState = std::min (quickestState, took);
            EXPECT_TRUE (same (right, c.expected));
            EXPECT_EQ (current, c.program);
            if (aProgram && ! messageThreadWaits)
                EXPECT_TRUE (processor.loadsOffTheMessageThread.load() == 0 || took >= bound)
                    << "it loaded on the host's thread although the message thread came within the bound";
            else
                EXPECT_EQ (processor.loadsOffTheMessageThread.load(), 1) << "where it loaded";
            if (messageThreadWaits)
                EXPECT_EQ (shownAtReturn, 0) << "the window's part ran on the host's thread";
            EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.shown.load() > 0; }, 10000)) << "the window was never shown the load";
            EXPECT_EQ (processor.shownOffTheMessageThread.load(), 0);
        }
        EXPECT_LT (quickestState, bound) << "a state waited for the message thread"
                                         << (messageThreadWaits ? ", which was waiting" : "");
    }
}

// A program the host's own thread had to load (the message thread was waiting for it) is told to
// the host from the message thread once it runs, since a wrapper passes edits made elsewhere on
// only with a block, which some hosts never take: each value, unless someone set it since, as the
// host does right after its call here, and each once: later polls tell the host nothing more. A
// state is not told: it reaches the host with itself.
TEST (SoundLoader, AProgramLoadedOffTheMessageThreadIsToldFromItOnceSaveWhatWasSetSince)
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
        runPolls (3);
        if (aState)
            EXPECT_TRUE (same (host.heardSound(), { -1.0f, -1.0f, -1.0f }));
        else
            EXPECT_TRUE (same (host.heardSound(), { programs[2][0], -1.0f, programs[2][2] }));
        EXPECT_EQ (host.heardTimes(), (std::array<int, numParameters> { aState ? 0 : 1, 0, aState ? 0 : 1 }))
            << "how often the host heard each value";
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

    // The poll runs fifty times a second: the program has landed once a period has passed and
    // the timers due by then have run.
    runPolls (1);
    EXPECT_TRUE (same (processor.sound(), programs[2]));
    EXPECT_TRUE (same (host.heardSound(), programs[2]));
    EXPECT_EQ (processor.sounds.programWaiting(), -1);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    processor.removeListener (&host);

    // The same for choices made at different points of the poll's period.
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE ("choice " + std::to_string (i));
        uitest::pumpFor (7 * (i % 3));
        const int chosen = i % 2;
        InTheAudioCallback ([&] { processor.setCurrentProgram (chosen); });
        runPolls (1);
        EXPECT_TRUE (same (processor.sound(), programs[(size_t) chosen]));
    }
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
        runPolls (3); // nothing else may land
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

        EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.shown.load() > 0; }, 10000));
        runPolls (1);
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
    // Half a second, and at least some calls from the host's threads, however slowly they come.
    const auto end = juce::Time::getMillisecondCounter() + 500;
    const auto latest = end + 30000;
    for (int i = 0; (juce::Time::getMillisecondCounter() < end || calls.load() <= 10) && juce::Time::getMillisecondCounter() < latest; ++i)
    {
        uitest::pumpFor (1);
        processor.setCurrentProgram (i % 3); // the window's preset menu
    }
    stop = true;
    uitest::pumpUntil ([&] { return finished.load() == 2; }, 30000);
    programsThread.join();
    statesThread.join();
    EXPECT_GT (calls.load(), 10);
    EXPECT_EQ (processor.overlapping.load(), 0);
}

// A call that finds another thread loading hands its job to that thread and waits for it, the
// bound at most: it returns with its job run when the other load is quick, and goes on when the
// other load waits for something the caller holds (a host's lock, taken when the loading thread
// tells it of an edit); its job then runs as soon as that load ends. (A busy machine that keeps the
// loading thread from ending its quick load within the bound sends the call on without its job,
// and may hold up any call: the bound's upper side need hold only in the quickest of three rounds.)
TEST (SoundLoader, ACallBesideAnotherLoadWaitsForItsJobWithinABound)
{
    double quickestWait = 1.0e9;
    for (const bool otherLoadWaitsForTheCaller : { false, true, true, true })
    {
        SCOPED_TRACE (otherLoadWaitsForTheCaller ? "the other load waits for the caller's lock" : "the other load is quick");
        ProgrammedProcessor processor;
        std::timed_mutex hostsLock;
        std::thread caller;
        double callerTook = -1.0;
        Sound soundAtReturn {};
        bool loadGotTheLock = true;
        processor.duringLoad = [&]
        {
            if (caller.joinable())
                return;
            // The caller, on a thread of its own, starts while this load runs, holding its lock.
            caller = std::thread ([&]
            {
                const std::lock_guard<std::timed_mutex> holding (hostsLock);
                const auto start = juce::Time::getMillisecondCounterHiRes();
                processor.setCurrentProgram (1);
                callerTook = juce::Time::getMillisecondCounterHiRes() - start;
                soundAtReturn = processor.sound();
            });
            while (processor.sounds.programWaiting() != 1)
                std::this_thread::yield();
            // A caller that waited for this load without bound would never let its lock go: the
            // load gives up on it after a while, and the call's time tells.
            if (otherLoadWaitsForTheCaller && (loadGotTheLock = hostsLock.try_lock_for (std::chrono::seconds (5))))
                hostsLock.unlock();
        };
        std::thread first ([&] { processor.setCurrentProgram (2); });
        first.join();
        caller.join();
        const auto took = callerTook;
        if (otherLoadWaitsForTheCaller)
        {
            EXPECT_GE (took, bound - 1.0) << "it did not wait for its job";
            quickestWait = std::min (quickestWait, took);
            EXPECT_TRUE (loadGotTheLock) << "the call waited without bound for the load that waited for it";
        }
        else
        {
            EXPECT_TRUE (same (soundAtReturn, programs[1]) || took >= bound) << "it returned before its job ran";
        }
        EXPECT_TRUE (uitest::pumpUntil ([&] { return same (processor.sound(), programs[1]); }, 10000)) << "the newer job never ran";
        EXPECT_EQ (processor.overlapping.load(), 0);
        processor.duringLoad = nullptr;
    }
    EXPECT_LT (quickestWait, 3.0 * bound) << "the call waited far beyond the bound";
}

// The window loads a preset (holding a turn on the message thread) while a host restores a state
// from a thread of its own: the state waits for the window's load to end, then replaces the whole
// sound. Nothing loads in the middle of the window's load, and the host's call returns with its
// state whole, none of the window's values set again over it. (A busy machine that keeps the host's
// thread from its turn within the bound leaves the state to the next poll: it loads whole there.)
TEST (SoundLoader, AStateRestoredDuringAWindowLoadWaitsForItAndLoadsWhole)
{
    ProgrammedProcessor processor;
    const auto blob = blobOf (stateSound);
    const Sound preset { 0.12f, 0.24f, 0.36f };
    std::unique_ptr<HostCall<std::pair<Sound, bool>>> host;
    bool hostWaited = false;
    const int jobsDuringTheWindowsLoad = processor.windowLoads (preset, [&]
    {
        host = std::make_unique<HostCall<std::pair<Sound, bool>>> ([&]
        {
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            return std::make_pair (processor.sound(), ! processor.windowLoading.load());
        });
        hostWaited = host->waitsOnALock();
    });
    host->end();

    EXPECT_TRUE (hostWaited || host->took >= bound) << "the host's call did not wait for the window's load";
    EXPECT_EQ (jobsDuringTheWindowsLoad, 0) << "the state loaded in the middle of the window's load";
    const auto& [soundAtReturn, windowLoadHadEnded] = host->result;
    if (host->took < bound)
    {
        EXPECT_TRUE (windowLoadHadEnded) << "the call returned while the window was loading";
        EXPECT_TRUE (same (soundAtReturn, stateSound)) << "the call returned without its state whole";
    }
    EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.restores.load() > 0; }, 10000));
    runPolls (2);
    EXPECT_TRUE (same (processor.sound(), stateSound)) << "the state was not loaded whole";
    EXPECT_EQ (processor.overlapping.load(), 0);
}

// A host's call whose job another load ran while the call waited for its turn goes on as soon as
// it has the turn: it finds nothing left to run and returns with the newer sound, never waiting
// out its bound, and nothing older loads afterwards. Here the window, holding its turn, chooses a
// program while the host's state waits for the turn: the state is older and gives way to it. (A
// busy machine can keep the host's thread from the turn until its bound runs out, and then the
// call gives up, as it should: rounds go on until one is not held up so, twenty at most.)
TEST (SoundLoader, ACallWhoseJobAnotherLoadRanGoesOnOnceItHasTheTurn)
{
    const auto blob = blobOf (stateSound);
    double quickest = 1.0e9;
    for (int round = 0; round < 20 && quickest >= bound; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ProgrammedProcessor processor;
        std::unique_ptr<HostCall<Sound>> host;
        bool hostWaited = false;
        {
            const cskl::SoundLoader::Turn window (processor.sounds);
            host = std::make_unique<HostCall<Sound>> ([&]
            {
                processor.setStateInformation (blob.getData(), (int) blob.getSize());
                return processor.sound();
            });
            hostWaited = host->waitsOnALock();
            processor.setCurrentProgram (2); // the window's menu, in the same turn
        }
        host->end();
        quickest = std::min (quickest, host->took);
        EXPECT_TRUE (hostWaited || host->took >= bound) << "the host's call did not wait for the window's turn";
        EXPECT_TRUE (same (host->result, programs[2]) || host->took >= bound) << "the call returned before the newer job ran";
        runPolls (3);
        EXPECT_TRUE (same (processor.sound(), programs[2])) << "an older job loaded after a newer one";
        EXPECT_EQ (processor.restores.load(), 0);
        EXPECT_EQ (processor.getCurrentProgram(), 2);
    }
    EXPECT_LT (quickest, bound) << "every call waited out its bound after its job had run";
}

// A host's window thread that waits for the worker choosing programs (a host stepping through a
// program list, each choice from its own worker) costs the first choice the bound, not every one:
// once the message thread has let a wait run out and has not come by since, a choice loads on the
// calling thread at once. When the message thread runs again, a choice loads there again. Three
// such runs: a busy machine may hold up any call, so the first choice's bound need hold only in
// the quickest run, and the others need beat the bound only in most cases.
TEST (SoundLoader, ProgramsChosenWhileTheMessageThreadWaitsForTheWorkerWaitForItOnce)
{
    ProgrammedProcessor processor;
    double quickestFirst = 1.0e9;
    int laterChoices = 0, laterChoicesThatWaited = 0;
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        runPolls (1); // the message thread has come by since any wait ran out
        processor.shown = 0;
        const int offBefore = processor.loadsOffTheMessageThread.load();
        std::vector<double> took;
        int loaded = 0;
        cskl::test::onAWorkerWhileTheMessageThreadWaits ([&]
        {
            for (int i = 0; i < 10; ++i)
            {
                const int chosen = (i + 1) % 3;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                processor.setCurrentProgram (chosen);
                took.push_back (juce::Time::getMillisecondCounterHiRes() - start);
                loaded += same (processor.sound(), programs[(size_t) chosen]) && processor.getCurrentProgram() == chosen ? 1 : 0;
            }
        });
        ASSERT_EQ (took.size(), 10u);
        EXPECT_EQ (loaded, 10) << "a call returned without its program";
        EXPECT_GE (took[0], bound - 1.0) << "the first choice did not wait for the message thread";
        quickestFirst = std::min (quickestFirst, took[0]);
        laterChoices += 9;
        laterChoicesThatWaited += (int) std::count_if (took.begin() + 1, took.end(), [] (double t) { return t >= bound; });
        EXPECT_EQ (processor.loadsOffTheMessageThread.load() - offBefore, 10);

        // The message thread comes by again (and tells the host of what loaded meanwhile): a
        // program chosen off it loads there, unless a busy machine kept it past the bound.
        EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.shown.load() > 0; }, 10000));
        const int offAfterTheRun = processor.loadsOffTheMessageThread.load();
        const double next = cskl::test::onAHostThread ([&] { processor.setCurrentProgram (run % 3); });
        EXPECT_TRUE (same (processor.sound(), programs[(size_t) (run % 3)]));
        EXPECT_TRUE (processor.loadsOffTheMessageThread.load() == offAfterTheRun || next >= bound)
            << "it loaded on the host's thread although the message thread came within the bound";
    }
    EXPECT_LT (quickestFirst, 3.0 * bound) << "the first choice waited far beyond the bound";
    EXPECT_LT (laterChoicesThatWaited, laterChoices / 2) << "the later choices waited for the message thread again";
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
    runPolls (2); // told, if it had to load on the host's thread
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
    EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.sounds.programWaiting() < 0; }, 10000));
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
    EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.sounds.programWaiting() < 0; }, 10000));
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
        EXPECT_TRUE (uitest::pumpUntil ([&] { return deleted.load(); }, 10000));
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
