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

    struct Tap
    {
        Buffer buffer;
        float sign;
    };

    static float allpass(DelayBuffer& b, std::int32_t length, float x, float g) noexcept;

    double sampleRate = 48000.0;
    DelayBuffer buffers[bufferCount];
    std::int32_t length[bufferCount] = {};
    std::int32_t tapOffset[14] = {};
    float excursion = 0.0f, lfoPhase = 0.0f, lfoIncrement = 0.0f;
    float leftEnd = 0.0f, rightEnd = 0.0f;
    OnePoleState bandwidth, leftDamping, rightDamping;
};

} // namespace dvn
