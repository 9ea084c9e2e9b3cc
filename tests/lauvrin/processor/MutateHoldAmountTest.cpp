// Holding the host's `mutate` nudges the values by steps that grow with the time held: at most
// 0.04 + 0.3 × x², x = min(1, time held / 2.5 s), and after 2.5 s nearly that much.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

lauvrin::Rack middleRack()
{
    lauvrin::Rack rack;
    rack.numSlots = 6;
    const int types[6] = { 0, 2, 3, 4, 11, 6 };
    for (int s = 0; s < 6; ++s)
    {
        rack.slots[s].type = types[s];
        std::fill(rack.slots[s].value, rack.slots[s].value + 4, 0.5f);
    }
    return rack;
}

TEST(LauvrinMutateHold, StepsGrowWithTheTimeHeldUpToTheirLargest)
{
    const auto processor = lvrtest::makeProcessor();
    processor->loadRack(middleRack(), "middle");
    processor->setRateAndBufferSizeDetails(kRate, kBlock); // as a host does before preparing
    processor->prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    buffer.clear();
    processor->processBlock(buffer, midi);
    processor->parameters.getParameter("mutate")->setValueNotifyingHost(1.0f);

    auto before = processor->rackCopy();
    int version = processor->rackVersion.load();
    int steps = 0;
    float largestLate = 0.0f;
    for (int b = 1; b <= 375; ++b) // 4 s of hold
    {
        buffer.clear();
        processor->processBlock(buffer, midi);
        if (processor->rackVersion.load() == version)
            continue;
        version = processor->rackVersion.load();
        ++steps;
        const auto after = processor->rackCopy();
        const double held = b * kBlock / kRate;
        const double x = std::min(1.0, held / 2.5);
        const double amount = 0.04 + 0.3 * x * x;
        std::map<int, const lauvrin::RackSlot*> byUid;
        for (int s = 0; s < before.numSlots; ++s)
            byUid[before.slots[s].uid] = &before.slots[s];
        ASSERT_EQ(after.numSlots, 6);
        for (int s = 0; s < after.numSlots; ++s)
        {
            const lauvrin::RackSlot* old = byUid.at(after.slots[s].uid);
            for (int m = 0; m < 4; ++m)
            {
                const float step = std::abs(after.slots[s].value[m] - old->value[m]);
                EXPECT_LE(step, amount + 1e-5) << "step at " << held << " s";
                if (held > 2.5)
                    largestLate = std::max(largestLate, step);
            }
        }
        before = after;
    }
    EXPECT_GE(steps, 24); // one every 0.16 s
    // After 2.5 s the steps are uniform in ±0.34: among two hundred of them, one comes within
    // a tenth of the edge unless the amount stopped short of it.
    EXPECT_GT(largestLate, 0.9f * 0.34f);
}
} // namespace
