#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cskl
{
// One thread's turn at a time. The thread that holds it may take it again (it holds it until each
// take is given back), and a thread that waits may give up at a deadline. Built on a plain mutex
// and condition variable, which every thread checker follows.
class TurnLock
{
public:
    using Clock = std::chrono::steady_clock;

    void lock();
    // False, holding nothing, when another thread still holds it at `until`.
    bool try_lock_until (Clock::time_point until);
    void unlock();

private:
    bool freeFor (std::thread::id thread) const noexcept { return depth == 0 || owner == thread; }

    std::mutex guard;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
};
} // namespace cskl
