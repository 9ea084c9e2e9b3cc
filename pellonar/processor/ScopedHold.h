#pragma once

#include <atomic>
#include <functional>

namespace pln
{

// Sets a hold flag for the lifetime of the scope and puts back what was there before, so no
// early return or exception can leave the engine holding its sound for good.
class ScopedHold
{
public:
    explicit ScopedHold(std::atomic<bool>& flag) noexcept : held(flag), previous(flag.exchange(true)) {}
    ~ScopedHold() { held.exchange(previous); }

    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

private:
    std::atomic<bool>& held;
    bool previous;
};

// Calls a busy callback with true now and with false when the scope ends (an empty callback is
// skipped).
class ScopedBusy
{
public:
    explicit ScopedBusy(const std::function<void(bool)>& callback) : busy(callback)
    {
        if (busy)
            busy(true);
    }
    ~ScopedBusy()
    {
        if (busy)
            busy(false);
    }

    ScopedBusy(const ScopedBusy&) = delete;
    ScopedBusy& operator=(const ScopedBusy&) = delete;

private:
    const std::function<void(bool)>& busy;
};

} // namespace pln
