// One thread's turn at a time: the holder may take it again, another thread waits until every take
// is given back, and a waiter with a deadline gives up holding nothing.
#include "common/TurnLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace
{
using Clock = cskl::TurnLock::Clock;

// Whether another thread gets the turn before `until`.
bool anotherThreadGetsIt (cskl::TurnLock& turns, Clock::time_point until)
{
    return std::async (std::launch::async, [&] {
        if (! turns.try_lock_until (until))
            return false;
        turns.unlock();
        return true;
    }).get();
}
} // namespace

TEST (TurnLock, TheHolderTakesItAgainAndOthersWaitForEveryTakeToBeGivenBack)
{
    cskl::TurnLock turns;
    turns.lock();
    ASSERT_TRUE (turns.try_lock_until (Clock::now())) << "the holder waited for itself";
    turns.unlock();
    EXPECT_FALSE (anotherThreadGetsIt (turns, Clock::now() + std::chrono::milliseconds (20))) << "one take given back freed it";
    turns.unlock();
    EXPECT_TRUE (anotherThreadGetsIt (turns, Clock::now() + std::chrono::seconds (10)));
}

TEST (TurnLock, AWaiterHasItAsSoonAsTheHolderGivesItBack)
{
    cskl::TurnLock turns;
    std::atomic<bool> holderDone { false }, overlapped { false };
    turns.lock();
    auto waiter = std::async (std::launch::async, [&] {
        const std::lock_guard<cskl::TurnLock> turn (turns);
        overlapped = ! holderDone.load();
    });
    // The waiter cannot have it while this thread holds it, however long that is.
    EXPECT_EQ (waiter.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout);
    holderDone = true;
    turns.unlock();
    waiter.get();
    EXPECT_FALSE (overlapped.load());
}
