#pragma once

#include <algorithm>
#include <cmath>

namespace cskl
{
// Equality with a relative tolerance, for the places that ask "within tolerance" (ramp targets,
// smoother settling). JUCE's approximatelyEqual uses absolute and ULP rules that suit other uses.
constexpr double defaultRelativeTolerance = 1.2e-7;

inline bool nearlyEqual (double a, double b, double relativeTolerance = defaultRelativeTolerance) noexcept
{
    if (a == b)
        return true;
    return std::fabs (a - b) <= relativeTolerance * std::max (std::fabs (a), std::fabs (b));
}
} // namespace cskl
