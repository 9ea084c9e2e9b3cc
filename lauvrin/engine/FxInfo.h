#pragma once

namespace mqe
{
inline constexpr int kNumTypes = 16;
inline constexpr int kNumValues = 4;

// How one normalised slot value (0..1) maps to the value a unit works with.
struct ParamRange
{
    float min;
    float max;
    bool exponential;
};

// One row of the effect table: what rolls, repairs, chains, texts and the editor know of a type.
struct FxInfo
{
    const char* name;
    float order;   // position weight 0..1 in a rolled chain
    int cost;      // weight 1..3 against a roll's budget
    int variants;  // at least 1
    ParamRange ranges[kNumValues];
};

// The row of `type`, clamped to 0..15, so every lookup is valid.
const FxInfo& fxInfo(int type) noexcept;

// The type clamped to 0..15.
int clampType(int type) noexcept;

// v limited to 0..1 (anything not above 0, NaN included, counts as 0), then mapped through the range.
float toPhysical(const ParamRange& range, float normalised) noexcept;

// The physical value of value `index` (clamped to 0..3) of `type`.
float toPhysical(int type, int index, float normalised) noexcept;
} // namespace mqe
