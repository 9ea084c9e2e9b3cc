#pragma once

#include "sollweir/Parameters.h"

#include <atomic>
#include <cmath>

namespace slw
{
// The audio thread's view of the raw parameter values. A host may send NaN or infinity through a
// parameter's setValue, and the framework's range lets it through: such a value is replaced by the
// last finite one read (the default before there is one), so the engine never sees it.
class FiniteParameters
{
public:
    std::array<std::atomic<float>*, params::count> handles {};

    // Audio thread (or prepare): one reading of every handle.
    std::array<float, params::count> read() noexcept
    {
        for (std::size_t i = 0; i < handles.size(); ++i)
        {
            const float value = handles[i] != nullptr ? handles[i]->load (std::memory_order_relaxed) : last[i];
            if (std::isfinite (value))
                last[i] = value;
        }
        return last;
    }

private:
    std::array<float, params::count> last { params::defaults };
};
} // namespace slw
