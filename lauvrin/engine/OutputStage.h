#pragma once

namespace mqe
{
// What follows the chains: a 10 Hz DC blocker, a loudness match that pulls the wet level toward
// the dry input's (−24 .. +12 dB), a peak limiter at −0.5 dBFS that cannot be switched off, and a
// guard that silences an invalid sample and starts the stage over.
class OutputStage
{
public:
    static constexpr int kMaxBlock = 32;
    static constexpr float kCeiling = 0.944f;

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;

    // Before and after each host block: the block's lowest limiter gain and its output level.
    void beginBlock() noexcept;
    void endBlock(int numSamples) noexcept;

    // One sub-block of at most 32 samples: the dry input (for the match) and the chains' sum.
    void process(const float* dryL, const float* dryR, const float* wetL, const float* wetR, float* outL, float* outR,
                 int numSamples) noexcept;

    float rmsLevel() const noexcept { return rms; }
    float loudnessDb() const noexcept; // the match gain, −60 at the least
    float limiterDb() const noexcept;  // the block's lowest limiter gain, −60 at the least

private:
    float dcIn[2] {}, dcOut[2] {};
    float dcCoef = 0.999f;
    float dryPower = 0.0f, wetPower = 0.0f, powerCoef = 0.0f;
    float matchGain = 1.0f, matchTarget = 1.0f, matchCoef = 0.0f;
    float limiterGain = 1.0f, limiterCoef = 0.0f, limiterMin = 1.0f;
    float rms = 0.0f;
    double sum = 0.0;
    float blockedL[kMaxBlock] {}, blockedR[kMaxBlock] {};
};
} // namespace mqe
