#include "common/MessageThreadGuard.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>


namespace
{
bool messageThreadHeldHere()
{
    return juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
}

// Whether the message thread was held at each step of an object's life.
struct Steps
{
    bool memberBuilt = false;
    bool constructorEnd = false;
    bool afterRelease = true;
    bool destructorStart = false;
    bool memberDestroyed = false;
    bool laterBaseDestroyed = false;
};

struct Member
{
    explicit Member (Steps& s) : steps (s) { steps.memberBuilt = messageThreadHeldHere(); }
    ~Member() { steps.memberDestroyed = messageThreadHeldHere(); }
    Steps& steps;
};

// Stands for juce::AudioProcessor: a base after the guard.
struct LaterBase
{
    explicit LaterBase (Steps& s) : stepsOfBase (s) {}
    ~LaterBase() { stepsOfBase.laterBaseDestroyed = messageThreadHeldHere(); }
    Steps& stepsOfBase;
};

class Guarded final : private cskl::MessageThreadGuard, public LaterBase
{
public:
    explicit Guarded (Steps& s) : LaterBase (s), member (s)
    {
        s.constructorEnd = messageThreadHeldHere();
        releaseMessageThread();
        s.afterRelease = messageThreadHeldHere();
    }

    ~Guarded()
    {
        holdMessageThread();
        stepsOfBase.destructorStart = messageThreadHeldHere();
    }

private:
    Member member;
};

// Runs `work` on a thread of its own while this, the message thread, keeps dispatching.
template <typename Work>
void onAHostThread (Work&& work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { work(); done = true; });
    while (! uitest::pumpUntil ([&] { return done.load(); }, 60000))
    {
    }
    host.join();
}

TEST (MessageThreadGuard, HoldsTheMessageThreadWhileBuildingAndDestroyingOnAHostThread)
{
    Steps steps;
    onAHostThread ([&] { Guarded guarded (steps); });

    EXPECT_TRUE (steps.memberBuilt);
    EXPECT_TRUE (steps.constructorEnd);
    EXPECT_FALSE (steps.afterRelease);
    EXPECT_TRUE (steps.destructorStart);
    EXPECT_TRUE (steps.memberDestroyed);
    EXPECT_TRUE (steps.laterBaseDestroyed);
}

TEST (MessageThreadGuard, BetweenBuildingAndDestroyingTheMessageThreadRuns)
{
    std::atomic<bool> delivered { false };
    onAHostThread ([&]
    {
        Steps steps;
        Guarded guarded (steps);
        juce::MessageManager::callAsync ([&] { delivered = true; });
        while (! delivered)
            juce::Thread::sleep (1);
    });
    EXPECT_TRUE (delivered);
}

TEST (MessageThreadGuard, OnTheMessageThreadNothingWaits)
{
    Steps steps;
    {
        Guarded guarded (steps);
    }
    // The message thread counts as holding itself.
    EXPECT_TRUE (steps.memberBuilt);
    EXPECT_TRUE (steps.memberDestroyed);
}
} // namespace
