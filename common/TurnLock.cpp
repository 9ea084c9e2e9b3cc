/*
 * Lets one thread in at a time, and that thread again: guard is held only to read or change owner
 * and depth, and waiters sleep on released until freeFor passes.
 */
#include "TurnLock.h"

namespace cskl
{
void TurnLock::lock()
{
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> hold (guard);
    released.wait (hold, [&] { return freeFor (me); });
    owner = me;
    ++depth;
}

bool TurnLock::try_lock_until (Clock::time_point until)
{
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> hold (guard);
    if (! released.wait_until (hold, until, [&] { return freeFor (me); }))
        return false;
    owner = me;
    ++depth;
    return true;
}

void TurnLock::unlock()
{
    std::unique_lock<std::mutex> hold (guard);
    // After two takes, the first unlock leaves depth 1 and the owner unchanged.
    if (--depth > 0)
        return;
    owner = {};
    hold.unlock();
    released.notify_all();
}
} // namespace cskl
