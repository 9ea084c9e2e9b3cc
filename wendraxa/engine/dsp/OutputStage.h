#pragma once

#include "LinearRamp.h"

namespace wnd::dsp
{

// The end of the chain: output gain, then optionally a 2:1 soft-knee compressor above -6 dBFS,
// a brickwall gain toward -1 dBFS and a soft clip above 0.9 that never passes 0.98.
class OutputStage
{
public:
    struct BlockResult
    {
        float peak = 0.0f;      // highest absolute output sample
        bool nonFinite = false; // a sample was not finite and was written as 0
    };

    // Coefficients for the rate (48 kHz when not positive); the gain jumps to outputGainDb.
    void prepare(double rate, float outputGainDb) noexcept;

    // Processes a stereo block in place.
    BlockResult process(float* left, float* right, int frames, float outputGainDb, bool limit) noexcept;

    // Forgets the compressor's and the limiter's state.
    void reset() noexcept;

    static float gainOf(float decibels) noexcept;

    LinearRamp outputGainRamp;
    float limiterGain = 1.0f, limiterAttack = 0.99f, limiterRelease = 0.9999f;
    float compEnvelope = 0.0f, compAttack = 0.99f, compRelease = 0.9999f;
};

} // namespace wnd::dsp
