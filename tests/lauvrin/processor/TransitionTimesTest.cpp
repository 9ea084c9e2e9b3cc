// How long the old sound lasts when the effect types change or a new rack is loaded, counted in
// samples, and where the quick-roll window of the automatic heat ends.
#include "ProcessorForTests.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using lvrtest::makeProcessor;

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

lauvrin::Rack ringingRack()
{
    lauvrin::Rack rack;
    rack.numSlots = 3;
    const int types[3] = { 2, 11, 6 }; // filter, tape, then a large, wet reverb that rings for seconds
    const float values[3][4] = { { 0.5f, 0.3f, 0.2f, 0.2f }, { 0.4f, 0.4f, 0.3f, 0.6f }, { 1.0f, 0.0f, 1.0f, 1.0f } };
    for (int s = 0; s < 3; ++s)
    {
        rack.slots[s].type = types[s];
        std::copy(values[s], values[s] + 4, rack.slots[s].value);
    }
    return rack;
}

// A processor playing the ringing rack with the given tail setting; one second of noise through it,
// then `change` is made. Returns the next 2.5 s of output (left).
std::vector<float> outputAfter(float tail, const std::function<void(LauvrinProcessor&)>& change)
{
    const auto processor = makeProcessor();
    processor->loadRack(ringingRack(), "ringing");
    juce::MemoryBlock blob;
    processor->getStateInformation(blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    xml->setAttribute("tail", tail);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);
    processor->setStateInformation(changed.getData(), static_cast<int>(changed.getSize()));
    processor->setRateAndBufferSizeDetails(kRate, kBlock);
    processor->prepareToPlay(kRate, kBlock);

    const auto noise = cskl::test::noise(static_cast<int>(kRate * 3.5), 77u, 0.5f);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int start = 0; start < static_cast<int>(kRate * 3.5); start += kBlock)
    {
        if (start == static_cast<int>(kRate))
            change(*processor);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise.data() + start, kBlock);
        processor->processBlock(buffer, midi);
        if (start >= static_cast<int>(kRate))
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
    }
    return out;
}

// Its first slot turns from a filter into a tremolo.
std::vector<float> outputAfterATypeChange(float tail)
{
    return outputAfter(tail, [](LauvrinProcessor& processor) {
        processor.editRack(LauvrinProcessor::Change::structure, false, [](lauvrin::Rack& rack) { rack.slots[0].type = 4; });
    });
}

// Another rack is loaded: a drive, a tremolo and a comb.
std::vector<float> outputAfterALoad(float tail)
{
    return outputAfter(tail, [](LauvrinProcessor& processor) {
        lauvrin::Rack rack;
        rack.numSlots = 3;
        const int types[3] = { 0, 4, 12 };
        for (int s = 0; s < 3; ++s)
        {
            rack.slots[s].type = types[s];
            std::fill(std::begin(rack.slots[s].value), std::end(rack.slots[s].value), 0.4f);
        }
        processor.loadRack(rack, "Plain");
    });
}

int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

TEST(LauvrinTransitionTimes, ATypeChangeLetsTheOldChainRingForAtMostTwoSeconds)
{
    // A tail of 10 s is held to 2 s: it sounds exactly like a tail of 2 s, and a tail of 1.99 s
    // parts from it on sample 95520 (1.99 × 48000) of the change, where its 30 ms fade out begins.
    const auto ten = outputAfterATypeChange(10.0f);
    EXPECT_EQ(firstDifference(ten, outputAfterATypeChange(2.0f)), -1);
    EXPECT_EQ(firstDifference(ten, outputAfterATypeChange(1.99f)), 95520);
    // A tail below the cap is kept: 0.5 s parts from 1 s on sample 24000.
    EXPECT_EQ(firstDifference(outputAfterATypeChange(1.0f), outputAfterATypeChange(0.5f)), 24000);
}

TEST(LauvrinTransitionTimes, ALoadLetsTheOldChainRingForTheWholeTailSetting)
{
    // Past the two seconds a type change is held to: 2.25 s and 2.5 s part on sample 108000
    // (2.25 × 48000) of the load, where the shorter tail's 30 ms fade out begins.
    EXPECT_EQ(firstDifference(outputAfterALoad(2.5f), outputAfterALoad(2.25f)), 108000);
}

float heatOfRollAt(LauvrinProcessor& processor, juce::Random& random, double now)
{
    {
        const juce::SpinLock::ScopedLockType lock(processor.rackLock);
        processor.rollLocked(random, now);
    }
    return processor.rackCopy().heat;
}

TEST(LauvrinTransitionTimes, ARollWithinOnePointTwoSecondsOfTheLastIsAQuickOne)
{
    const auto processor = makeProcessor();
    juce::Random random(3);
    EXPECT_EQ(heatOfRollAt(*processor, random, 200.0), 0.0f);
    EXPECT_FLOAT_EQ(heatOfRollAt(*processor, random, 201.199), 0.22f); // quick: 0.22 on no heat left
    const float decayed = 0.22f * static_cast<float>(std::exp2(-1.201 / 3.0));
    EXPECT_FLOAT_EQ(heatOfRollAt(*processor, random, 202.4), decayed); // 1.201 s later: only the decay
}
} // namespace
