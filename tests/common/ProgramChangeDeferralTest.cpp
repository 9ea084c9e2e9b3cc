// A host's program choice: made on any thread but inside the audio callback, the program has
// loaded when the call returns; made inside the audio callback, nothing is loaded there (no heap,
// no parameter change), the program loads on the message thread at its next poll, and the host
// reads back its choice at once. Either way a plug-in wrapper hears every changed value on the
// message thread, and the value set last is the one that stays.
#include "common/ProgramChangeDeferral.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorShell.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <functional>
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

// A processor that loads its programs through the deferral, as every product does.
class ProgrammedProcessor final : public cskl::test::ProcessorShell
{
public:
    explicit ProgrammedProcessor (std::atomic<int>& loadsMade) : loads (loadsMade) { load (0); }

    int getNumPrograms() override { return (int) programs.size(); }
    int getCurrentProgram() override
    {
        const int waiting = programChanges.pending();
        return waiting >= 0 ? waiting : loaded.load();
    }
    void setCurrentProgram (int index) override
    {
        if (juce::isPositiveAndBelow (index, getNumPrograms()))
            programChanges.request (index);
    }
    // Stands for a state blob: the sound it carries.
    void setStateInformation (const void*, int) override
    {
        programChanges.cancel();
        setSound (stateSound);
        loaded = -1;
    }

    Sound sound() const
    {
        Sound s {};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = values[i]->get();
        return s;
    }

private:
    void load (int index)
    {
        ++loads;
        setSound (programs[(size_t) index]);
        loaded = index;
    }

    void setSound (const Sound& sound)
    {
        for (size_t i = 0; i < sound.size(); ++i)
        {
            if (i == 1 && duringLoad)
                duringLoad();
            values[i]->setValueNotifyingHost (sound[i]);
        }
    }

    std::atomic<int>& loads;
    std::atomic<int> loaded { 0 };
    // Made before the deferral, which watches them. Continuous, so that values a millionth apart
    // stay apart.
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
    cskl::ProgramChangeDeferral programChanges { *this, [this] (int index) { load (index); } };

    // A host's automation write to parameter `index`.
    void hostSets (int index, float value) { values[(size_t) index]->setValueNotifyingHost (value); }

    // Runs while a sound loads, after its first value and before the others.
    std::function<void()> duringLoad;
};

// What a plug-in wrapper hears of parameter changes. JUCE's VST3 wrapper passes a change on to the
// host as an edit only when it hears it on the message thread.
struct HostEars final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            heard[(size_t) index] = value;
        else
            ++heardOffTheMessageThread;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    Sound heard { -1.0f, -1.0f, -1.0f };
    std::atomic<int> heardOffTheMessageThread { 0 };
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

// Runs `call` on a thread of its own outside any audio callback, as a host's own thread.
void onAHostThread (const std::function<void()>& call)
{
    std::thread host (call);
    host.join();
}

TEST (ProgramChangeDeferral, AProgramChosenInTheAudioCallbackLoadsOnTheMessageThreadAndTheHostHearsEveryValue)
{
    std::atomic<int> loads { 0 };
    ProgrammedProcessor processor (loads);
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

    EXPECT_TRUE (uitest::pumpUntil ([&] { return same (processor.sound(), programs[2]); }));
    EXPECT_EQ (host.heard, programs[2]) << "every changed value reaches the host from the message thread";
    EXPECT_EQ (host.heardOffTheMessageThread.load(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (processor.programChanges.pending(), -1);
    processor.removeListener (&host);
}

TEST (ProgramChangeDeferral, OnTheMessageThreadAProgramLoadsAtOnce)
{
    std::atomic<int> loads { 0 };
    ProgrammedProcessor processor (loads);
    HostEars host;
    processor.addListener (&host);

    processor.setCurrentProgram (1);
    EXPECT_TRUE (same (processor.sound(), programs[1]));
    EXPECT_EQ (host.heard, programs[1]);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    processor.removeListener (&host);
}

// What arrives after a waiting program wins; the program loads at most once.
TEST (ProgramChangeDeferral, ANewerChoiceOrAStateReplacesAWaitingProgram)
{
    struct Case
    {
        const char* name;
        std::function<void (ProgrammedProcessor&)> host;
        Sound expected;
        int program;
        int loads;
    };
    const std::vector<Case> cases {
        { "two choices in the audio callback", [] (auto& p) { InTheAudioCallback ([&] { p.setCurrentProgram (1); p.setCurrentProgram (2); }); },
          programs[2], 2, 1 },
        { "a state loaded after the choice", [] (auto& p) { InTheAudioCallback ([&] { p.setCurrentProgram (1); p.setStateInformation (nullptr, 0); }); },
          stateSound, -1, 0 },
        { "a choice on the message thread after one in the audio callback",
          [] (auto& p) { InTheAudioCallback ([&] { p.setCurrentProgram (2); }); p.setCurrentProgram (1); }, programs[1], 1, 1 },
        { "a choice after a state", [] (auto& p) { InTheAudioCallback ([&] { p.setStateInformation (nullptr, 0); p.setCurrentProgram (2); }); },
          programs[2], 2, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<int> loads { 0 };
        ProgrammedProcessor processor (loads);
        loads = 0;
        c.host (processor);
        uitest::pumpUntil ([&] { return processor.programChanges.pending() < 0; });
        uitest::pumpUntil ([] { return false; }, 200); // several ticks more: nothing else may land
        EXPECT_TRUE (same (processor.sound(), c.expected));
        EXPECT_EQ (processor.getCurrentProgram(), c.program);
        EXPECT_EQ (loads.load(), c.loads);
    }
}

// A host that chooses a program and then sets parameters, before the message thread has run:
// the values it set after its choice stay, in the order it set them, the others are the
// program's, and the host hears the result on the message thread.
TEST (ProgramChangeDeferral, ValuesTheHostSetsAfterChoosingAProgramStay)
{
    struct Case
    {
        const char* name;
        std::function<void (ProgrammedProcessor&)> host;
        Sound expected;
    };
    const std::vector<Case> cases {
        { "two values after the choice", [] (auto& p) { p.setCurrentProgram (2); p.hostSets (0, 0.05f); p.hostSets (2, 0.55f); },
          { 0.05f, 0.8f, 0.55f } },
        { "one value set twice, the later stays", [] (auto& p) { p.setCurrentProgram (1); p.hostSets (1, 0.05f); p.hostSets (1, 0.95f); },
          { 0.4f, 0.95f, 0.6f } },
        { "a value set to what it was before the choice",
          [] (auto& p) { p.hostSets (1, 0.33f); p.setCurrentProgram (2); p.hostSets (1, 0.33f); }, { 0.7f, 0.33f, 0.9f } },
        { "a value set before the choice goes", [] (auto& p) { p.hostSets (0, 0.05f); p.setCurrentProgram (2); },
          programs[2] },
        { "a value set between two choices goes",
          [] (auto& p) { p.setCurrentProgram (1); p.hostSets (0, 0.05f); p.setCurrentProgram (2); p.hostSets (2, 0.15f); },
          { 0.7f, 0.8f, 0.15f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<int> loads { 0 };
        ProgrammedProcessor processor (loads);
        HostEars host;
        processor.addListener (&host);
        const InTheAudioCallback call ([&] { c.host (processor); });
        EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.programChanges.pending() < 0; }));
        uitest::pumpUntil ([] { return false; }, 100);
        EXPECT_TRUE (same (processor.sound(), c.expected))
            << processor.sound()[0] << " " << processor.sound()[1] << " " << processor.sound()[2];
        // The host hears the final sound from the message thread.
        EXPECT_TRUE (same (host.heard, c.expected)) << host.heard[0] << " " << host.heard[1] << " " << host.heard[2];
        processor.removeListener (&host);
    }
}

// The host's thread runs beside the message thread: a value it sets while the program is loading,
// before the loader reaches that parameter, is the host's last word and stays. So does one it set
// after choosing the program and hands over again while the program loads (JUCE's VST3 host passes
// the values it set to the plug-in's audio thread with its next block): the same value as the
// parameter held when the load began, but the host's, not an echo of the old sound.
TEST (ProgramChangeDeferral, AValueTheHostSetsWhileTheProgramLoadsStays)
{
    struct Case
    {
        const char* name;
        std::function<void (ProgrammedProcessor&)> beforeLoad;
    };
    const std::vector<Case> cases {
        { "set only while loading", [] (auto& p) { p.setCurrentProgram (2); } },
        { "set after the choice and again while loading", [] (auto& p) { p.setCurrentProgram (2); p.hostSets (2, 0.05f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<int> loads { 0 };
        ProgrammedProcessor processor (loads);
        HostEars host;
        processor.addListener (&host);
        InTheAudioCallback ([&] { c.beforeLoad (processor); });
        processor.duringLoad = [&]
        {
            processor.duringLoad = nullptr;
            InTheAudioCallback ([&] { processor.hostSets (2, 0.05f); });
        };
        EXPECT_TRUE (uitest::pumpUntil ([&] { return processor.programChanges.pending() < 0; }));
        uitest::pumpUntil ([] { return false; }, 100);
        const Sound expected { 0.7f, 0.8f, 0.05f };
        EXPECT_TRUE (same (processor.sound(), expected)) << processor.sound()[2];
        EXPECT_TRUE (same (host.heard, expected)) << host.heard[2];
        processor.removeListener (&host);
    }
}

TEST (ProgramChangeDeferral, AProgramChosenOnAHostThreadHasLoadedWhenTheCallReturns)
{
    std::atomic<int> loads { 0 };
    ProgrammedProcessor processor (loads);
    HostEars host;
    processor.addListener (&host);

    Sound heardAtReturn {};
    int readBack = -1;
    onAHostThread ([&]
    {
        processor.setCurrentProgram (2);
        heardAtReturn = processor.sound();
        readBack = processor.getCurrentProgram();
    });
    EXPECT_TRUE (same (heardAtReturn, programs[2])) << "the next block would still play the old program";
    EXPECT_EQ (readBack, 2);
    EXPECT_EQ (processor.programChanges.pending(), -1);

    // A wrapper passes a change on to the host only from the message thread: it hears them all there.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return same (host.heard, programs[2]); }))
        << host.heard[0] << " " << host.heard[1] << " " << host.heard[2];
    EXPECT_EQ (loads.load(), 2);
    processor.removeListener (&host);
}

// Where a program chosen inside the audio callback lands: at the message thread's next poll, which
// comes 1/50 s after the one before. Each choice is made right after the poll that landed the one
// before, so it waits a whole poll period; a loaded machine only lengthens some of the waits.
TEST (ProgramChangeDeferral, AProgramChosenInTheAudioCallbackLandsAtTheNextPollFiftyTimesASecond)
{
    std::atomic<int> loads { 0 };
    ProgrammedProcessor processor (loads);
    InTheAudioCallback ([&] { processor.setCurrentProgram (1); });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return processor.programChanges.pending() < 0; }));

    std::vector<double> waits;
    for (int round = 0; round < 8; ++round)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        InTheAudioCallback ([&] { processor.setCurrentProgram (round % 2 == 0 ? 2 : 1); });
        ASSERT_TRUE (uitest::pumpUntil ([&] { return processor.programChanges.pending() < 0; }, 1000));
        waits.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (waits.begin(), waits.end());
    const double period = 1000.0 / 50.0;
    EXPECT_LE (waits.front(), period + 8.0) << "no program landed within a poll period";
    EXPECT_GE (waits[waits.size() / 2], period - 6.0) << "programs land before the poll period is over";
}

// How close to the value a load set (or, for a program that waited, to the value the parameter held
// before) a later value may be and still be taken for a reflection of the load rather than the
// host's own: closer than 1e-6 is a reflection, anything further is the host's and stays.
TEST (ProgramChangeDeferral, HowCloseAValueMayBeToTheLoadedOneAndStillCountAsTheHosts)
{
    constexpr float closer = 0.5e-6f;
    constexpr float further = 2.0e-6f;
    struct Case
    {
        const char* name;
        bool inTheAudioCallback;
        float offset;
        int blocksRendered; // by the host after the choice, before the late value
        int millisecondsLater;
        bool hostsValueStays;
    };
    const std::vector<Case> cases {
        { "host thread: the loaded value come back", false, 0.0f, 0, 0, false },
        { "host thread: closer than the tolerance", false, closer, 1, 0, false },
        { "host thread: further than the tolerance", false, further, 0, 0, true },
        { "host thread: the loaded value after one block and 230 ms", false, 0.0f, 1, 230, false },
        { "host thread: the loaded value after two blocks and 170 ms", false, 0.0f, 2, 170, false },
        { "host thread: the loaded value, once two blocks and 230 ms have passed", false, 0.0f, 2, 230, true },
        { "audio callback: the old value come back while loading", true, 0.0f, 0, 0, false },
        { "audio callback: closer than the tolerance", true, closer, 0, 0, false },
        { "audio callback: further than the tolerance", true, further, 0, 0, true },
    };

    int overshoots = 0;
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.name);
        std::atomic<int> loads { 0 };
        ProgrammedProcessor processor (loads);
        float late = 0.0f;
        if (c.inTheAudioCallback)
        {
            // JUCE's VST3 host passes the plug-in's output values back while the program loads: the
            // value parameter 2 held before the choice (its program 0 value).
            late = programs[0][2] + c.offset;
            InTheAudioCallback ([&] { processor.setCurrentProgram (2); });
            processor.duringLoad = [&]
            {
                processor.duringLoad = nullptr;
                InTheAudioCallback ([&] { processor.hostSets (2, late); });
            };
            ASSERT_TRUE (uitest::pumpUntil ([&] { return processor.programChanges.pending() < 0; }));
        }
        else
        {
            // The host sets parameter 2 after its choice, and then the load's own value comes back.
            late = programs[2][2] + c.offset;
            const auto start = juce::Time::getMillisecondCounter();
            onAHostThread ([&]
            {
                processor.setCurrentProgram (2);
                processor.hostSets (2, 0.05f);
            });
            for (int block = 0; block < c.blocksRendered; ++block)
                const auto callback = processor.programChanges.audioCallback();
            uitest::pumpFor (c.millisecondsLater);
            // A busy machine may overshoot a wait meant to end inside the 200 ms: try that case again.
            if (c.millisecondsLater < 200 && juce::Time::getMillisecondCounter() - start >= 195 && ++overshoots < 5)
            {
                --k; // size_t wraps and comes back
                continue;
            }
            onAHostThread ([&] { processor.hostSets (2, late); });
        }
        uitest::pumpFor (50);
        const float expected = c.hostsValueStays ? late : (c.inTheAudioCallback ? programs[2][2] : 0.05f);
        EXPECT_NEAR (processor.sound()[2], expected, 1.0e-7f);
    }
}

// The message thread tells the host the values a host thread's load set; JUCE's VST3 host passes
// what it was told back to the plug-in with its next block and again at its next timer tick. When
// a later load on a host thread has replaced the value in between, the one passed back is stale:
// the later load's value stays, until two blocks and 100 ms have passed since the telling. A host
// that sets that old value after that is obeyed, and so is one that sets it once the message
// thread has told it the later load's values.
TEST (ProgramChangeDeferral, AValueToldToTheHostAndPassedBackAfterALaterLoadLeavesThatLoad)
{
    struct Case
    {
        const char* name;
        bool hostsOwnValueFirst;
        int blocksRendered; // by the host after the later load, before the old value comes back
        int millisecondsLater; // the message thread not running meanwhile
        bool toldAgain; // the message thread runs before the old value comes back
        bool oldValueStays;
    };
    const std::vector<Case> cases {
        { "passed back at once, twice", false, 0, 0, false, false },
        { "passed back after a block", false, 1, 0, false, false },
        { "passed back after a block and 130 ms", false, 1, 130, false, false },
        { "passed back after two blocks and 60 ms", false, 2, 60, false, false },
        { "set again once two blocks and 140 ms have passed", false, 2, 140, false, true },
        { "set again after a value of its own once two blocks and 140 ms have passed", true, 2, 140, false, true },
        { "set again once the later load's values were told", false, 0, 0, true, true },
    };
    int overshoots = 0;
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.name);
        std::atomic<int> loads { 0 };
        ProgrammedProcessor processor (loads);
        HostEars host;
        processor.addListener (&host);
        onAHostThread ([&] { processor.setCurrentProgram (1); });
        // The message thread's poll tells the host program 1's values.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return same (host.heard, programs[1]); }));
        const auto told = juce::Time::getMillisecondCounter();
        onAHostThread ([&] { processor.setCurrentProgram (2); });
        for (int block = 0; block < c.blocksRendered; ++block)
            const auto callback = processor.programChanges.audioCallback();
        juce::Thread::sleep (c.millisecondsLater);
        if (c.toldAgain)
        {
            ASSERT_TRUE (uitest::pumpUntil ([&] { return same (host.heard, programs[2]); }));
        }
        processor.removeListener (&host);
        // A busy machine may overshoot a wait meant to end inside the 100 ms: try that case again.
        if (c.millisecondsLater > 0 && c.millisecondsLater < 100 && juce::Time::getMillisecondCounter() - told >= 90
            && ++overshoots < 5)
        {
            --k; // size_t wraps and comes back
            continue;
        }
        const float old = programs[1][2];
        onAHostThread ([&]
        {
            if (c.hostsOwnValueFirst)
                processor.hostSets (2, 0.05f);
            processor.hostSets (2, old);
            if (! c.hostsOwnValueFirst)
            {
                processor.hostSets (2, programs[2][2]);
                processor.hostSets (2, old);
            }
        });
        uitest::pumpFor (50);
        EXPECT_NEAR (processor.sound()[2], c.oldValueStays ? old : programs[2][2], 1.0e-7f);
        EXPECT_NEAR (processor.sound()[0], programs[2][0], 1.0e-7f) << "a value not passed back";
    }
}

TEST (ProgramChangeDeferral, AWaitingProgramDiesWithTheProcessor)
{
    std::atomic<int> loads { 0 };
    {
        ProgrammedProcessor processor (loads);
        loads = 0;
        InTheAudioCallback ([&] { processor.setCurrentProgram (1); });
    }
    uitest::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (loads.load(), 0);
}
} // namespace
