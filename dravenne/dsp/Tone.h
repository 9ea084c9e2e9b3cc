#pragma once

#include "Biquad.h"
#include "Ramp.h"

namespace dvn
{

// The first stage: a five-band tilt equaliser from one bipolar value. Positive values lift the
// bass and the air and dip the presence a little; negative values raise a low cut, thin the
// low mids, lift the presence and darken the top. Settled at exactly 0 it is left out.
class Tone
{
public:
    static constexpr int bands = 5; // high-pass, low shelf, low-mid peak, presence peak, high shelf
    static constexpr int chunk = 32;

    void prepare(double sampleRate);
    void clear() noexcept;

    // Coefficients for the tone value; nothing to do when it is the value last used.
    void update(float tone) noexcept;

    // In place on channel 0 and, when given, channel 1 (1..256 samples).
    void process(float* left, float* right, int numSamples) noexcept;

    Ramp ramp;

private:
    double sampleRate = 48000.0;
    Biquad filters[2][bands];
    float lastTone = 99.0f;
    bool active = false;
};

} // namespace dvn
