// The rack's reverb stands in for the framework's and must give the very same samples: the same
// combs, all-passes, glides and denormal guard, only worked out a run at a time.

#include "lauvrin/engine/BlockReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct Step
{
    int length;                          // samples in this call
    juce::Reverb::Parameters parameters; // set before the call
    bool reset = false;                  // reset before the call
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Plays noise through both reverbs with the same calls and returns the first sample that differs
// (−1 when none does).
long firstDifference(double rate, const std::vector<Step>& steps)
{
    juce::Reverb reference;
    mqe::BlockReverb reverb;
    reference.setSampleRate(rate);
    reverb.setSampleRate(rate);
    juce::Random random(7);
    long at = 0;
    for (const Step& step : steps)
    {
        if (step.reset)
        {
            reference.reset();
            reverb.reset();
        }
        reference.setParameters(step.parameters);
        reverb.setParameters(step.parameters);
        std::vector<float> left(static_cast<std::size_t>(step.length)), right(left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() * 2.0f - 1.0f;
            right[i] = random.nextFloat() * 2.0f - 1.0f;
        }
        auto expectedLeft = left, expectedRight = right;
        reference.processStereo(expectedLeft.data(), expectedRight.data(), step.length);
        reverb.processStereo(left.data(), right.data(), step.length);
        for (std::size_t i = 0; i < left.size(); ++i, ++at)
            if (! sameBits(left[i], expectedLeft[i]) || ! sameBits(right[i], expectedRight[i]))
                return at;
    }
    return -1;
}

juce::Reverb::Parameters parameters(float room, float damping, float wet, float dry, float width, float freeze = 0.0f)
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

TEST(BlockReverb, GivesTheFrameworkReverbsSamplesBitForBit)
{
    // Calls of the chain's 32 samples, of odd lengths and of whole host blocks; values that glide
    // on every call, a frozen stretch, resets in the middle of the ringing.
    std::vector<Step> steps;
    juce::Random random(3);
    for (int k = 0; k < 400; ++k)
    {
        const bool glide = k % 50 < 20;
        const float room = glide ? random.nextFloat() : 0.8f;
        const float damping = glide ? random.nextFloat() : 0.3f;
        const float freeze = k >= 300 && k < 320 ? 1.0f : 0.0f;
        const int length = k % 7 == 3 ? 1 + random.nextInt(31) : (k % 97 == 5 ? 512 : 32);
        steps.push_back({ length, parameters(room, damping, 0.2f + 0.6f * random.nextFloat(), 0.5f, random.nextFloat(), freeze),
                          k == 150 || k == 151 });
    }
    for (const double rate : { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0 })
        EXPECT_EQ(firstDifference(rate, steps), -1) << rate << " Hz";
}
} // namespace
