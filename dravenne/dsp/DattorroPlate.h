#pragma once

#include "DelayBuffer.h"

namespace dvn
{

// The plate of the space reverb, after Dattorro's 1997 plate: a predelay, a bandwidth filter and
// four input diffusers feed a figure-of-eight tank of two modulated allpasses, damped delays and
// decay allpasses; seven taps per side build the stereo output.
class DattorroPlate
{
public:
    void prepare(double sampleRate);
    void reset() noexcept;
    void process(const float* in, float* outLeft, float* outRight, int n) noexcept;

    // Set by the space for its amount.
    float decay = 0.62f;
    void setDampingCoefficient(float c) noexcept { leftDamping.coefficient = rightDamping.coefficient = c; }

private:
    friend struct DattorroPlateRun;

    struct OnePoleState
    {
        float coefficient = 1.0f, state = 0.0f;
    };

    enum Buffer
    {
        predelayLine,
        input1, input2, input3, input4,
        leftModulated, rightModulated,
        leftTank1, leftTank2, rightTank1, rightTank2,
        leftDecay, rightDecay,
        bufferCount
    };

    // A run of n (<= DelayBuffer::maxRun) samples short enough that no read of the predelay, the
    // modulated allpasses or the tank delays reaches a sample of the run itself.
    void processRun(const float* in, float* outLeft, float* outRight, int n) noexcept;

    double sampleRate = 48000.0;
    DelayBuffer buffers[bufferCount];
    std::int32_t length[bufferCount] = {};
    std::int32_t tapOffset[14] = {};
    float excursion = 0.0f, lfoPhase = 0.0f, lfoIncrement = 0.0f;
    // The longest run processRun may take at this rate.
    int reach = 1;
    OnePoleState bandwidth, leftDamping, rightDamping;
};

} // namespace dvn
