// How long the old rack rings on when a new one is loaded: for the whole tail setting, beyond the
// two seconds a change of types is held to. Counted in samples, as the first sample where two
// loads that differ only in the tail setting part.
#include "ProcessorForTests.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using lvrtest::makeProcessor;

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr int kChangeAt = 48000;
constexpr int kLength = 48000 + 2 * 48000 + 24000; // 1 s, then 2.5 s after the load

// A large, wet reverb after a filter and a tape: it rings for seconds.
lauvrin::Rack ringing()
{
    lauvrin::Rack rack;
    rack.numSlots = 3;
    const int types[3] = { 2, 11, 6 };
    const float values[3][4] = { { 0.5f, 0.3f, 0.2f, 0.2f }, { 0.4f, 0.4f, 0.3f, 0.6f }, { 1.0f, 0.0f, 1.0f, 1.0f } };
    for (int s = 0; s < 3; ++s)
    {
        rack.slots[s].type = types[s];
        std::copy(values[s], values[s] + 4, rack.slots[s].value);
    }
    return rack;
}

lauvrin::Rack plain()
{
    lauvrin::Rack rack;
    rack.numSlots = 3;
    const int types[3] = { 0, 4, 12 }; // drive, tremolo, comb
    for (int s = 0; s < 3; ++s)
    {
        rack.slots[s].type = types[s];
        std::fill(std::begin(rack.slots[s].value), std::end(rack.slots[s].value), 0.4f);
    }
    return rack;
}

// The output (left) from the load on, with the given tail setting.
std::vector<float> afterALoad(float tail)
{
    const auto processor = makeProcessor();
    processor->loadRack(ringing(), "Ringing");
    processor->editSettings([tail](lauvrin::Settings& s) { s.tail = tail; });
    processor->setRateAndBufferSizeDetails(kRate, kBlock);
    processor->prepareToPlay(kRate, kBlock);

    const auto noise = cskl::test::noise(kLength, 77u, 0.5f);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int start = 0; start < kLength; start += kBlock)
    {
        if (start == kChangeAt)
            processor->loadRack(plain(), "Plain");
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise.data() + start, kBlock);
        processor->processBlock(buffer, midi);
        if (start >= kChangeAt)
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
    }
    return out;
}

int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

TEST(LauvrinLoadTailLength, TheOldRackRingsForTheWholeTailSetting)
{
    // 2.25 s and 2.5 s part on sample 108000 (2.25 × 48000) after the load, where the shorter
    // tail's 30 ms fade out begins.
    EXPECT_EQ(firstDifference(afterALoad(2.5f), afterALoad(2.25f)), 108000);
}
} // namespace
