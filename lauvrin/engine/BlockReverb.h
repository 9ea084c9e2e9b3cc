#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace mqe
{
// The framework's reverb (juce::Reverb: eight damped combs in parallel and four all-passes in
// series per side, its parameter glides and its denormal guard), giving the same samples, but
// worked out in a way that costs less: the combs step without a division per sample, and the
// all-passes, whose delays are longer than a run, take a whole run per pass.
class BlockReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    BlockReverb();

    void setParameters(const Parameters& newParameters) noexcept;
    void setSampleRate(double sampleRate); // allocates
    void reset() noexcept;
    void processStereo(float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int kCombs = 8, kAllPasses = 4, kMaxRun = 32;

    // A ring with its own position, as the framework's filters keep them.
    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        void setSize(int newSize);
    };

    void processRun(float* left, float* right, int n) noexcept;
    void combSegment(float* const* rings, float* last, const float* left, const float* right, const float* damp,
                   const float* loop, float* sums, int n) const noexcept;

    Line comb[2][kCombs], allPass[2][kAllPasses];
    float combLast[2][kCombs] {};
    float gain = 0.015f;
    int longestRun = kMaxRun; // no all-pass may read what the same run writes
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace mqe
