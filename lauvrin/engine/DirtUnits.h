#pragma once

#include "lauvrin/engine/OnePole.h"
#include "lauvrin/engine/UnitBase.h"

// The distortions: drive, bit crusher and sine wavefolder. Private to the effects module.
namespace mqe::units
{
// Biased soft and hard clipping through a tone filter; fully wet.
class DriveFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    OnePole tone[2];
};

// Sample-and-hold at a fractional rate, quantised to a number of bits.
class CrusherFx final : public Effect
{
public:
    void prepare(double sampleRate) override;
    MQE_UNIT_OPERATIONS

private:
    float held[2] {};
    double counter = 1.0;
};

// A sine folder with bias through a tone filter, mixed with the dry signal.
class FoldFx final : public RateUnit
{
public:
    MQE_UNIT_OPERATIONS

private:
    OnePole tone[2];
};
} // namespace mqe::units
