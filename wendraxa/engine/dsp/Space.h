#pragma once

#include "LinearRamp.h"
#include "Plate.h"
#include "Reverb.h"

namespace wnd::dsp
{

// The room and the halo with the 80 ms crossfade between them. Each runs only while it is
// heard, and is cleared once when it falls silent, so switching back starts from silence.
class Space
{
public:
    // Sizes both for the rate (48 kHz when not positive); the halo switch decides which is heard.
    void prepare(double rate, bool haloOn);

    // Per block: the room time in seconds, the halo switch and the fog amount f (0..1).
    void setBlock(float roomSeconds, bool haloOn, float f) noexcept;

    // One sample: the voices and the fog in, the room and halo out. Returns the halo share h
    // of this sample (0 room only .. 1 halo only), which also ducks the voices.
    float process(float voicesL, float voicesR, float fogL, float fogR, float& outL, float& outR) noexcept;

    // Silences both (a sync start, a non-finite output).
    void clear() noexcept;

    Reverb room;
    Plate plate;
    LinearRamp haloRamp;
    bool roomActive = false;
    bool haloActive = false;
    float fogSend = 0.0f;
    float haloSend = 0.0f;
};

} // namespace wnd::dsp
