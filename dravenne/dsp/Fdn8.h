#pragma once

#include "DelayBuffer.h"

namespace dvn
{

// The room of the space reverb: a diffused input into eight damped, modulated delay lines mixed by
// a Householder reflection. The size scales every line (gliding), the decay time sets each line's
// loss for -60 dB after that time.
class Fdn8
{
public:
    static constexpr int lines = 8;
    static constexpr int diffusers = 4;

    void prepare(double sampleRate);
    void reset() noexcept;
    void process(const float* in, float* outLeft, float* outRight, int n) noexcept;

    // Set by the space for its amount.
    float sizeTarget = 1.0f;
    float decaySeconds = 1.0f;
    float modulationDepth = 0.0f; // samples
    void setDampingCoefficient(float c) noexcept;

private:
    friend struct Fdn8Run;

    // A run of n (<= DelayBuffer::maxRun) samples over which the lengths hold still (one group of
    // 16, or more once the size has come to rest), short enough that every line reads only what
    // was written before the run.
    void processRun(const float* in, float* outLeft, float* outRight, int n) noexcept;

    double sampleRate = 48000.0;
    // Each line reads no further back than its own capacity.
    DelayBuffer line[lines];
    float longestRead[lines] = {};
    DelayBuffer diffuser[diffusers];
    std::int32_t diffuserLength[diffusers] = {};
    float damping[lines] = {}, dampingState[lines] = {};
    float lineLength[lines] = {}, lineGain[lines] = {};
    float size = 1.0f, sizeCoefficient = 0.0f;
    float lengthsSize = -1.0f, lengthsDecay = -1.0f; // what lineLength and lineGain were derived from
    float lfoPhase[2] = {}, lfoIncrement[2] = {};
};

} // namespace dvn
