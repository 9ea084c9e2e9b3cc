#pragma once

#include "lauvrin/engine/LfoPhase.h"
#include "lauvrin/engine/SweptDelayUnit.h"
#include "lauvrin/engine/UnitBase.h"

// The filters: swept state-variable filter, drifting feedback comb and phaser. Private to the
// effects module.
namespace mqe::units
{
// Trapezoidal state-variable filter whose cutoff a sine sweeps in octaves, the right channel a
// quarter cycle ahead. Variants: low pass, band pass, high pass.
class FilterFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    LfoPhase phase;
    float s1[2] {}, s2[2] {};
};

// Feedback comb tuned to a frequency that a slow LFO drifts; the right side tuned 1.2 % higher.
// Variants: positive and negative feedback.
class CombFx final : public SweptDelayUnit
{
public:
    MQE_UNIT_PROCESS

private:
    void allocate() override;
};

// A cascade of 4, 6 or 8 first-order all-passes around a swept centre, with feedback.
class PhaserFx final : public RateUnit
{
public:
    static constexpr int kMaxStages = 8;
    static constexpr int kMaxRun = 32; // the chain's sub-block; longer calls are split into runs of this length

    // What the all-pass cascade carries from sample to sample, and the sweep's coefficients for the
    // next run; the vector builds of the cascade work on it.
    struct Cascade
    {
        float coefficients[2][kMaxRun] {};
        float stages[2][kMaxStages] {};
        float last[2] {};
    };

    MQE_UNIT_OPERATIONS

    // The sweep's work, built once per processor family (VectorBuilds.h); called through `sweep`.
    void sweepBody(int n, const float* p) noexcept;

private:
    // The all-pass coefficient of each sample and side of the next n samples.
    void sweep(int n, const float* p) noexcept;
    // The cascade with its feedback over the next n samples of both sides.
    void runCascade(int stageCount, float* left, float* right, int n, float feedback) noexcept;

    LfoPhase phase;
    Cascade state;
};
} // namespace mqe::units
