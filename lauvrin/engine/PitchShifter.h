#pragma once

#include "lauvrin/engine/DelayBuffer.h"

namespace mqe
{
// A two-tap delay-line pitch shifter: two taps half a window apart sweep through the delay at the
// speed the ratio asks for, each faded in and out by a half sine, so their sum stays continuous.
class PitchShifter
{
public:
    void allocate(int length) { buffer.allocate(length); }
    void reset() noexcept;

    // How the taps move for a ratio and a window (in samples, kept within 16 .. buffer length − 4);
    // worked out once per block, so the per-sample step divides nothing.
    struct Motion
    {
        double window = 16.0;
        double step = 0.0; // phase change per sample
    };
    Motion motion(float ratio, float window) const noexcept;

    // One sample: writes the input, moves the window phase and returns the two taps' sum.
    float process(float input, const Motion& motion) noexcept;
    float process(float input, float ratio, float window) noexcept { return process(input, motion(ratio, window)); }

private:
    DelayBuffer buffer;
    int writePosition = 0;
    double phase = 0.0;
};
} // namespace mqe
