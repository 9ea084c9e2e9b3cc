#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace slw
{
// What the tide view draws, published by the audio thread every 10 ms.
struct Frame
{
    float target = 0.0f; // where the tide is heading (the event level times the depth weight)
    float tide = 0.0f;   // where it is, normally within -1..1
    float gate = 0.0f;   // how far the low-pass gate is open, 0..1
};

// A lock-free ring from one writer (the audio thread) to one reader (the message thread). One slot
// stays free, so at most size - 1 frames wait; a full ring drops the new frame and keeps the old
// unread ones. Each side moves the data first and then publishes its own position.
class FrameRing
{
public:
    static constexpr std::uint32_t capacity = 1024;

    bool push(const Frame& frame) noexcept
    {
        const auto write = writePosition.load(std::memory_order_relaxed);
        const auto following = (write + 1) % capacity;
        if (following == readPosition.load(std::memory_order_acquire))
            return false;
        slots[write] = frame;
        writePosition.exchange(following, std::memory_order_acq_rel);
        return true;
    }

    int pop(Frame* out, int maxFrames) noexcept
    {
        if (out == nullptr || maxFrames <= 0)
            return 0;
        const auto read = readPosition.load(std::memory_order_relaxed);
        const auto write = writePosition.load(std::memory_order_acquire);
        const auto ready = (write + capacity - read) % capacity;
        const auto count = ready < static_cast<std::uint32_t>(maxFrames) ? ready : static_cast<std::uint32_t>(maxFrames);
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = slots[(read + i) % capacity];
        readPosition.exchange((read + count) % capacity, std::memory_order_acq_rel);
        return static_cast<int>(count);
    }

private:
    std::array<Frame, capacity> slots{};
    std::atomic<std::uint32_t> readPosition{0};
    std::atomic<std::uint32_t> writePosition{0};
};
} // namespace slw
