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

    // One sample: writes the input, moves the window phase and returns the two taps' sum. The
    // window (in samples) is kept within 16 .. buffer length − 4.
    float process(float input, float ratio, float window) noexcept;

private:
    DelayBuffer buffer;
    int writePosition = 0;
    double phase = 0.0;
};
} // namespace mqe
