// The heat of rolls: in automatic mode quick rolls heat up and the heat halves every three seconds
// between rolls; a fixed mode sets it. Rolls keep what is locked and record no undo step.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using lvrtest::makeProcessor;

float heatOfRollAt(LauvrinProcessor& processor, juce::Random& random, double now)
{
    {
        const juce::SpinLock::ScopedLockType lock(processor.rackLock);
        processor.rollLocked(random, now);
    }
    return processor.rackCopy().heat;
}

void setHeatMode(LauvrinProcessor& processor, int mode)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("heatMode", mode);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);
    processor.setStateInformation(changed.getData(), static_cast<int>(changed.getSize()));
    ASSERT_EQ(processor.settingsCopy().heatMode, mode);
}

TEST(LauvrinRollHeat, QuickRollsHeatUpAndTheHeatHalvesEveryThreeSeconds)
{
    const auto processor = makeProcessor();
    juce::Random random(5);
    EXPECT_FLOAT_EQ(heatOfRollAt(*processor, random, 100.0), 0.0f); // long after construction's roll
    EXPECT_FLOAT_EQ(heatOfRollAt(*processor, random, 100.5), 0.22f);
    const float third = heatOfRollAt(*processor, random, 101.0);
    EXPECT_NEAR(third, 0.22 * std::exp2(-0.5 / 3.0) + 0.22, 1.0e-6);
    EXPECT_NEAR(heatOfRollAt(*processor, random, 111.0), third * std::exp2(-10.0 / 3.0), 1.0e-6);

    // Many quick rolls saturate at 1.
    float heat = 0.0f;
    for (int i = 0; i < 20; ++i)
        heat = heatOfRollAt(*processor, random, 112.0 + 0.1 * i);
    EXPECT_FLOAT_EQ(heat, 1.0f);
    EXPECT_EQ(processor->undoCount(), 0); // rolls of this kind record no undo step
}

TEST(LauvrinRollHeat, AFixedModeSetsTheHeatWhateverTheTiming)
{
    const struct
    {
        int mode;
        float heat;
        int fewest, most;
    } cases[] = {{1, 0.0f, 3, 4}, {2, 0.5f, 3, 5}, {3, 1.0f, 3, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const auto processor = makeProcessor();
        setHeatMode(*processor, c.mode);
        juce::Random random(c.mode);
        for (int i = 0; i < 200; ++i)
        {
            const double now = 50.0 + 0.05 * i;
            EXPECT_EQ(heatOfRollAt(*processor, random, now), c.heat);
            const int slots = processor->rackCopy().numSlots;
            EXPECT_GE(slots, c.fewest);
            EXPECT_LE(slots, c.most);
        }
    }
}
} // namespace
