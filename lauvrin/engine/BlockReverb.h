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

    static constexpr int kCombs = 8, kAllPasses = 4, kMaxRun = 32;
    static constexpr int kLanes = 2 * kCombs; // the left side's combs, then the right side's

    // The sixteen combs in one ring of rows, a row per sample and a column per comb: every comb
    // writes the current row and reads the row its length back. A sample's writes are then one
    // contiguous row and its reads one gather, so the sixteen damping chains step as vectors.
    struct CombBank
    {
        std::vector<float> rows;  // `length` rows of kLanes samples
        int length = 1;           // rows in the ring: the longest comb
        int row = 0;              // the row written now
        int readRow[kLanes] {};   // the row each comb reads now: its length before `row`
        float last[kLanes] {};    // each comb's damping state
    };

private:

    // A ring with its own position, as the framework's filters keep them.
    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        void setSize(int newSize);
    };

    void processRun(float* left, float* right, int n) noexcept;

    CombBank combs;
    Line allPass[2][kAllPasses];
    float gain = 0.015f;
    int longestRun = kMaxRun; // no all-pass may read what the same run writes
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace mqe
