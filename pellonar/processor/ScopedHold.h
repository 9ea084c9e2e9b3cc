#pragma once

#include <atomic>
#include <functional>

namespace pln
{

// Holds the engine's sound for the lifetime of the scope: adds one to the hold count and takes it
// back, so no early return or exception, and no scope ending on another thread in the middle of
// this one, can leave the engine holding its sound for good.
class ScopedHold
{
public:
    explicit ScopedHold(std::atomic<int>& count) noexcept : holds(count) { holds.fetch_add(1); }
    ~ScopedHold() { holds.fetch_sub(1); }

    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

private:
    std::atomic<int>& holds;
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
