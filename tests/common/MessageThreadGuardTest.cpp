#include "common/AudioCallbackScope.h"
#include "common/GatedCallbacks.h"
#include "common/MessageThreadGuard.h"
#include "common/SoundLoader.h"
#include "support/ProcessorShell.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
// The message-thread callbacks a processor owns, one kind per case.
enum class Kind
{
    timer,
    asyncUpdate,
    treeFlush,
    soundLoaderPoll
};

// Whether each callback ran while its owner was open, or while it was being built or destroyed.
struct Record
{
    std::atomic<bool> open { false };
    std::atomic<int> whileOpen { 0 };
    std::atomic<int> whileNotOpen { 0 };

    void ran() { ++(open.load() ? whileOpen : whileNotOpen); }
};

// One thread hands the other a step; every wait is bounded, so a fault fails instead of hanging.
class Steps
{
public:
    void reach (int step)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            reached = step;
        }
        changed.notify_all();
    }

    bool waitFor (int step, std::chrono::seconds bound = std::chrono::seconds (20))
    {
        std::unique_lock<std::mutex> hold (lock);
        return changed.wait_for (hold, bound, [&] { return reached >= step; });
    }

    // On the message thread: dispatches meanwhile.
    bool pumpUntil (int step)
    {
        return uitest::pumpUntil ([&]
        {
            const std::lock_guard<std::mutex> hold (lock);
            return reached >= step;
        }, 20000);
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int reached = 0;
};

// What the owner does in the middle of being built and of being destroyed: stands for the rest of
// a processor's members.
struct Middle
{
    std::function<void()> duringBuild, duringDestruction;
    explicit Middle (std::function<void()> build, std::function<void()> destruction)
        : duringBuild (std::move (build)), duringDestruction (std::move (destruction))
    {
        if (duringBuild)
            duringBuild();
    }
    ~Middle()
    {
        if (duringDestruction)
            duringDestruction();
    }
};

juce::AudioProcessorValueTreeState::ParameterLayout oneParameter()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p", 1 }, "P", 0.0f, 1.0f, 0.5f));
    return layout;
}

// A processor owning one callback of each kind, built like the products: the guard first, the
// tree's flush right after the tree, the loader last before the rest.
class Guarded final : private cskl::MessageThreadGuard, public cskl::test::ProcessorShell, private juce::ValueTree::Listener
{
public:
    Guarded (Record& r, std::function<void (Guarded&)> build, std::function<void (Guarded&)> destruction)
        : record (r),
          middle ([this, build] { if (build) build (*this); }, [this, destruction] { if (destruction) destruction (*this); })
    {
        record.open = true;
        openToCallbacks();
    }

    ~Guarded() override
    {
        shutToCallbacks();
        record.open = false;
    }

    // Gives each kind something to do on the message thread.
    void arm (Kind kind)
    {
        switch (kind)
        {
            case Kind::timer: ticks.startTimer (1); break;
            case Kind::asyncUpdate: update.triggerAsyncUpdate(); break;
            case Kind::treeFlush:
            {
                auto* parameter = tree.getParameter ("p");
                parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.25f : 0.75f);
                break;
            }
            case Kind::soundLoaderPoll:
            {
                const cskl::AudioCallbackScope inAudioCallback; // handed over to the poll
                sounds.chooseProgram (0);
                break;
            }
        }
    }

    int getNumPrograms() override { return 2; }

    Record& record;
    juce::AudioProcessorValueTreeState tree { *this, nullptr, "T", oneParameter() };
    cskl::ParameterTreeFlush treeFlush { messageThreadGate(), tree };
    const bool listening = (tree.state.addListener (this), true); // hears every flush from here on
    cskl::GatedTimer ticks { messageThreadGate(), [this] { record.ran(); } };
    cskl::GatedAsyncUpdater update { messageThreadGate(), [this] { record.ran(); } };
    cskl::SoundLoader sounds { messageThreadGate(), *this, [this] (int) { record.ran(); }, [] (const void*, int) {} };
    Middle middle;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { record.ran(); }
};

struct Case
{
    const char* name;
    Kind kind;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MessageThreadGuardCallbacks : public ::testing::TestWithParam<Case>
{
};

// Runs every timer due meanwhile, for long enough that the slowest of them (the tree's flush,
// which backs off to half a second) has come due at least once.
void runCallbacksDueWithin (int milliseconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < milliseconds)
        uitest::runTimersDueNow();
    EXPECT_TRUE (uitest::runTimersDueNow());
    uitest::pumpMessages();
}

constexpr int longestTimerInterval = 600;

// The message thread (this one) goes on dispatching while another thread is in the middle of
// building and then of destroying the owner; each time the callback has work waiting and is due.
TEST_P (MessageThreadGuardCallbacks, NeverRunsOnAnOwnerBeingBuiltOrDestroyedOnAnotherThread)
{
    const auto kind = GetParam().kind;
    Record record;
    Steps worker, message;

    std::thread host ([&]
    {
        const auto middleOf = [&] (int armed, int go) {
            return [&, armed, go] (Guarded& g) {
                g.arm (kind);
                worker.reach (armed);
                message.waitFor (go);
            };
        };
        auto owner = std::make_unique<Guarded> (record, middleOf (1, 1), middleOf (3, 3));
        worker.reach (2);
        message.waitFor (2); // destroy now
        owner.reset();
        worker.reach (4);
    });

    ASSERT_TRUE (worker.pumpUntil (1));
    runCallbacksDueWithin (longestTimerInterval);
    message.reach (1);
    ASSERT_TRUE (worker.pumpUntil (2));

    // Open: the work left waiting while it was built is done now.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return record.whileOpen.load() > 0; }, 10000));

    message.reach (2);
    ASSERT_TRUE (worker.pumpUntil (3));
    const int beforeDestruction = record.whileOpen.load();
    runCallbacksDueWithin (longestTimerInterval);
    message.reach (3);
    ASSERT_TRUE (worker.pumpUntil (4));
    host.join();
    runCallbacksDueWithin (longestTimerInterval);

    EXPECT_EQ (record.whileNotOpen.load(), 0);
    EXPECT_EQ (record.whileOpen.load(), beforeDestruction) << "ran after the destruction had begun";
}

INSTANTIATE_TEST_SUITE_P (EveryKind, MessageThreadGuardCallbacks,
                          ::testing::Values (Case { "Timer", Kind::timer }, Case { "AsyncUpdate", Kind::asyncUpdate },
                                             Case { "TreeFlush", Kind::treeFlush },
                                             Case { "SoundLoaderPoll", Kind::soundLoaderPoll }),
                          [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });

// A host's window thread may be the message thread, and may wait for the worker that builds and
// destroys an instance (a host opening or closing a project): neither may wait for it in turn.
TEST (MessageThreadGuard, BuildingAndDestroyingOnAWorkerNeverWaitsForTheMessageThread)
{
    Record record;
    std::atomic<bool> done { false };
    std::mutex lock;
    std::condition_variable finished;
    std::thread worker ([&]
    {
        const auto armAll = [] (Guarded& g) {
            for (auto kind : { Kind::timer, Kind::asyncUpdate, Kind::treeFlush, Kind::soundLoaderPoll })
                g.arm (kind);
        };
        for (int round = 0; round < 3; ++round)
            Guarded (record, armAll, armAll);
        {
            const std::lock_guard<std::mutex> hold (lock);
            done = true;
        }
        finished.notify_all();
    });

    {
        // This thread dispatches nothing meanwhile.
        std::unique_lock<std::mutex> hold (lock);
        EXPECT_TRUE (finished.wait_for (hold, std::chrono::seconds (10), [&] { return done.load(); }))
            << "the worker waits for the message thread";
    }
    // Frees a worker that waits for this thread, so the run goes on.
    while (! done.load())
        uitest::pumpFor (10);
    worker.join();
    runCallbacksDueWithin (longestTimerInterval);
    EXPECT_EQ (record.whileNotOpen.load(), 0);
}

TEST (MessageThreadGuard, OnTheMessageThreadCallbacksRunOnceOpen)
{
    Record record;
    {
        Guarded owner (record, [] (Guarded& g) { g.arm (Kind::asyncUpdate); }, {});
        EXPECT_TRUE (uitest::pumpUntil ([&] { return record.whileOpen.load() > 0; }));
        owner.arm (Kind::asyncUpdate);
    }
    uitest::pumpMessages();
    EXPECT_EQ (record.whileOpen.load(), 1);
    EXPECT_EQ (record.whileNotOpen.load(), 0);
}
} // namespace
