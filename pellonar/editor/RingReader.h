#pragma once

#include "pellonar/engine/Engine.h"

#include <cstdint>

namespace pln::ui
{
// The engine's frame count as an unsigned number: it wraps after about twelve hours at 48 kHz, and
// differences of unsigned counts stay right across the wrap.
inline std::uint32_t ringCount (const pln::Engine& engine)
{
    return (std::uint32_t) engine.ringWrite.load (std::memory_order_acquire);
}

// Copies the newest n values of ring r before the count `write`, oldest first.
inline void readRing (const pln::Engine& engine, int r, std::uint32_t write, int n, float* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = engine.rings[r][(write - (std::uint32_t) n + (std::uint32_t) i) & (pln::kRingSize - 1)].load (std::memory_order_relaxed);
}
} // namespace pln::ui
