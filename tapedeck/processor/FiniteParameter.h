#pragma once

#include <atomic>
#include <cmath>

// A raw parameter value as the audio thread reads it. A host may push NaN or an
// infinity through setValue; such a value is read as the last finite one (the
// parameter's default before there was one), so it never reaches the decks.
// Safe to read on any thread: the remembered value is itself atomic.
class FiniteParameter
{
public:
    FiniteParameter() = default;
    FiniteParameter (const FiniteParameter& other) noexcept { *this = other; }

    FiniteParameter& operator= (const FiniteParameter& other) noexcept
    {
        handle = other.handle;
        last.store (other.last.load (std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    void bind (const std::atomic<float>* newHandle, float defaultValue) noexcept
    {
        handle = newHandle;
        last.store (defaultValue, std::memory_order_relaxed);
    }

    bool isBound() const noexcept { return handle != nullptr; }

    float read() const noexcept
    {
        const float value = handle->load (std::memory_order_relaxed);

        if (! std::isfinite (value))
            return last.load (std::memory_order_relaxed);

        last.store (value, std::memory_order_relaxed);
        return value;
    }

    // The handle itself, for readers on other threads that take the value as it is.
    const std::atomic<float>* get() const noexcept { return handle; }

private:
    const std::atomic<float>* handle = nullptr;
    mutable std::atomic<float> last { 0.0f };
};
