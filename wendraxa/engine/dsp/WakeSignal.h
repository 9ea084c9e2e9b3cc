#pragma once

#if defined(__APPLE__)
#include <dispatch/dispatch.h>
#else
#include <semaphore.h>
#endif

namespace wnd::dsp
{

// A wake-up call for a worker thread that sleeps while it has nothing to do.
//
// post() may be called from the audio thread: it never blocks and takes no lock. On Linux it is
// sem_post, which POSIX lists as async-signal-safe, so it cannot wait on a lock; glibc makes it
// one atomic increment, and a call into the kernel only when the worker is actually asleep.
// On macOS it is a dispatch semaphore's signal, likewise lock-free.
class WakeSignal
{
public:
    WakeSignal() noexcept;
    ~WakeSignal();

    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Wakes the sleeper, or makes its next wait() return at once.
    void post() noexcept;

    // Forgets the posts made so far (the worker calls it before it looks for work, so every
    // change made after that look comes with a post it has not yet taken).
    void drain() noexcept;

    // Sleeps until a post (returns at once when one is pending).
    void wait() noexcept;

private:
#if defined(__APPLE__)
    dispatch_semaphore_t semaphore;
#else
    sem_t semaphore;
#endif
};

} // namespace wnd::dsp
