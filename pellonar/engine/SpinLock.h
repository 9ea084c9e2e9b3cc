#pragma once

#include <atomic>
#include <thread>

namespace pln
{

// A lock for handing a few plain values from the message thread to the audio thread. The
// message thread may spin on it; the audio thread only ever tries it once and goes on without
// the values when it is taken.
class SpinLock
{
public:
    // One compare-exchange 0 -> 1; never waits.
    bool tryEnter() noexcept
    {
        int expected = 0;
        return flag.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }

    // Spins until the lock is taken. Message thread only.
    void enter() noexcept
    {
        while (!tryEnter())
            std::this_thread::yield();
    }

    void exit() noexcept { flag.exchange(0, std::memory_order_release); }

    bool isTaken() const noexcept { return flag.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<int> flag{0}; // 0 free, 1 taken
};

} // namespace pln
