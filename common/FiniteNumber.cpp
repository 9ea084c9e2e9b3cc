/*
 * Turns text and raw doubles into finite numbers.
 */
#include "common/FiniteNumber.h"

#include <algorithm>

namespace cskl
{
double parseFiniteOr (const juce::String& text, double fallback)
{
    const auto trimmed = text.trim();
    // Without a digit, "abc" would parse as 0 instead of giving the fallback.
    if (! trimmed.containsAnyOf ("0123456789"))
        return fallback;
    return finiteOr (trimmed.getDoubleValue(), fallback);
}

double clampFinite (double value, double low, double high, double fallback) noexcept
{
    // std::clamp would let NaN through.
    if (! std::isfinite (value))
        value = fallback;
    return std::clamp (value, low, high);
}
} // namespace cskl
