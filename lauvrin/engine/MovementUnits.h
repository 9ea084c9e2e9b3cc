#pragma once

#include "lauvrin/engine/LfoPhase.h"
#include "lauvrin/engine/OnePole.h"
#include "lauvrin/engine/StereoDelay.h"
#include "lauvrin/engine/SweptDelayUnit.h"
#include "lauvrin/engine/UnitBase.h"

// The modulators: ring modulator, chorus and flanger, tremolo and tape wobble. Private to the
// effects module.
namespace mqe::units
{
// A sine or squared carrier whose pitch drifts slowly; the right carrier runs an offset ahead.
class RingmodFx final : public RateUnit
{
public:
    static constexpr int kMaxRun = 32; // the chain's sub-block; longer calls are split into runs of this length

    MQE_UNIT_OPERATIONS

    // One run of at most kMaxRun samples, built once per processor family (VectorBuilds.h).
    void runBody(float* left, float* right, int n, const float* p, int variant) noexcept;

private:
    void run(float* left, float* right, int n, const float* p, int variant) noexcept;

    LfoPhase carrier, drift;
};

// A modulated short delay with feedback: chorus at long delays, flanger at short ones.
class ModFx final : public SweptDelayUnit
{
public:
    MQE_UNIT_PROCESS

private:
    void allocate() override;
};

// Amplitude modulation, free-running in Hz or locked to note divisions of the song.
class TremoloFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    LfoPhase phase;
};

// A 6 ms delay wobbled by wow and flutter, saturated and darkened like tape.
class TapeFx final : public RateUnit
{
public:
    static constexpr int kMaxRun = 32; // the chain's sub-block; longer calls are split into runs of this length

    MQE_UNIT_OPERATIONS

    // One run of at most kMaxRun samples, built once per processor family (VectorBuilds.h).
    void runBody(float* left, float* right, int n, const float* p) noexcept;

private:
    void allocate() override;
    void run(float* left, float* right, int n, const float* p) noexcept;

    StereoDelay lines;
    LfoPhase wow, flutter;
    OnePole tone[2];
};
} // namespace mqe::units
