/*
 * Holds the constant table of effect types and turns normalised slot values into physical ones.
 * Lookups by type go through clampType, so a type outside the table reads its first or last row.
 * The table is fixed at compile time and the functions keep no state between calls.
 */
#include "lauvrin/engine/FxInfo.h"

#include <algorithm>
#include <cmath>

namespace mqe
{
namespace
{
// An exponential range needs min and max above zero, because toPhysical divides by min and raises
// the ratio to a power; a range that touches or crosses zero has to be linear.
constexpr ParamRange lin(float min, float max) { return { min, max, false }; }
constexpr ParamRange ex(float min, float max) { return { min, max, true }; }

// A type's number is its row here. The table in FxText.cpp and the cases of variantName count in
// the same order, so a row cannot move alone.
constexpr FxInfo table[kNumTypes] = {
    { "Drive", 0.0f, 2, 1, { lin(6.0f, 30.0f), ex(1200.0f, 9000.0f), lin(0.0f, 0.35f), lin(0.0f, 1.0f) } },
    { "Crusher", 0.15f, 3, 1, { lin(4.0f, 12.0f), ex(1.0f, 12.0f), lin(0.35f, 1.0f), lin(0.0f, 1.0f) } },
    { "Filter", 0.3f, 1, 3, { ex(250.0f, 5000.0f), ex(0.7f, 5.0f), ex(0.08f, 5.0f), lin(0.0f, 2.0f) } },
    { "Mod", 0.5f, 1, 1, { ex(1.0f, 22.0f), ex(0.2f, 5.0f), ex(0.05f, 2.5f), lin(-0.65f, 0.65f) } },
    { "Tremolo", 0.6f, 1, 2, { ex(1.0f, 9.0f), lin(0.2f, 0.85f), lin(0.0f, 1.0f), lin(0.0f, 1.0f) } },
    { "Delay", 0.8f, 2, 14, { lin(0.1f, 0.82f), ex(1500.0f, 8000.0f), lin(0.25f, 0.55f), lin(0.0f, 1.0f) } },
    { "Reverb", 1.0f, 1, 1, { lin(0.35f, 0.97f), lin(0.15f, 0.8f), lin(0.5f, 1.0f), lin(0.2f, 0.55f) } },
    { "Phaser", 0.5f, 1, 3, { ex(0.05f, 4.0f), lin(0.2f, 1.0f), lin(-0.7f, 0.8f), ex(300.0f, 2000.0f) } },
    { "Ringmod", 0.35f, 3, 2, { ex(30.0f, 1800.0f), lin(0.4f, 1.0f), lin(0.0f, 1.0f), lin(0.0f, 0.5f) } },
    { "Pitch", 0.4f, 2, 4, { lin(0.3f, 0.8f), ex(25.0f, 80.0f), lin(0.0f, 0.5f), lin(0.0f, 15.0f) } },
    { "Stutter", 0.7f, 2, 4, { lin(0.15f, 0.7f), lin(0.6f, 1.0f), lin(0.3f, 0.85f), lin(0.0f, 0.5f) } },
    { "Tape", 0.55f, 1, 1, { lin(0.0f, 2.5f), lin(0.0f, 0.25f), lin(0.0f, 12.0f), ex(3000.0f, 14000.0f) } },
    { "Comb", 0.25f, 2, 2, { ex(60.0f, 1200.0f), lin(0.3f, 0.93f), lin(0.3f, 0.7f), lin(0.0f, 1.0f) } },
    { "Fold", 0.05f, 3, 1, { ex(1.0f, 8.0f), lin(0.0f, 0.6f), lin(0.4f, 1.0f), ex(2000.0f, 12000.0f) } },
    { "Reverse", 0.8f, 2, 3, { lin(0.3f, 0.7f), lin(0.0f, 0.6f), ex(1500.0f, 9000.0f), lin(0.0f, 1.0f) } },
    { "Shimmer", 0.95f, 2, 2, { lin(0.6f, 0.98f), lin(0.2f, 0.65f), lin(0.25f, 0.6f), lin(0.1f, 0.6f) } },
};
} // namespace

int clampType(int type) noexcept { return std::clamp(type, 0, kNumTypes - 1); }

const FxInfo& fxInfo(int type) noexcept { return table[clampType(type)]; }

float toPhysical(const ParamRange& range, float normalised) noexcept
{
    // The comparison is false for NaN, which therefore lands on 0; std::clamp would let it
    // through.
    const float x = normalised > 0.0f ? std::min(normalised, 1.0f) : 0.0f;
    // Equal steps of x multiply the value by equal factors: 250 to 5000 at x = 0.5 gives 250 ×
    // √20, about 1118, where the linear form gives 2625.
    if (range.exponential)
        return range.min * std::pow(range.max / range.min, x);
    return range.min + (range.max - range.min) * x;
}

float toPhysical(int type, int index, float normalised) noexcept
{
    return toPhysical(fxInfo(type).ranges[std::clamp(index, 0, kNumValues - 1)], normalised);
}
} // namespace mqe
