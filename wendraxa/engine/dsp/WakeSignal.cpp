/*
 * Keeps a count of posts not yet taken, in a dispatch semaphore on Apple platforms and an unnamed
 * POSIX semaphore elsewhere.
 */
#include "wendraxa/engine/dsp/WakeSignal.h"

namespace wnd::dsp
{

#if defined(__APPLE__)

WakeSignal::WakeSignal() noexcept : semaphore(dispatch_semaphore_create(0)) {}

WakeSignal::~WakeSignal()
{
    dispatch_release(semaphore);
}

void WakeSignal::post() noexcept
{
    dispatch_semaphore_signal(semaphore);
}

void WakeSignal::drain() noexcept
{
    // Each pass takes one post without sleeping: after three posts, the fourth try fails and ends
    // the loop.
    while (dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW) == 0)
    {
    }
}

void WakeSignal::wait() noexcept
{
    dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER);
}

#else

WakeSignal::WakeSignal() noexcept
{
    sem_init(&semaphore, 0, 0);
}

WakeSignal::~WakeSignal()
{
    // No thread may still be blocked in wait() here; POSIX leaves that undefined.
    sem_destroy(&semaphore);
}

void WakeSignal::post() noexcept
{
    sem_post(&semaphore);
}

void WakeSignal::drain() noexcept
{
    while (sem_trywait(&semaphore) == 0)
    {
    }
}

void WakeSignal::wait() noexcept
{
    // An interrupting signal only ends the sleep early; the worker looks for work and sleeps again.
    sem_wait(&semaphore);
}

#endif

} // namespace wnd::dsp
