// Every switch of the rack fades: a host toggling "Roll" faster than the chains can fade, and a
// state restored while audio plays, must not step the output more than the input sine's own
// largest step from one sample to the next, by a wide margin.
#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using lvrtest::makeProcessor;

constexpr double kRate = 48000.0;
constexpr double kHz = 220.0;
constexpr float kAmplitude = 0.5f;
constexpr int kBlock = 512;

// The largest step of the input sine itself, and what a switch may step: the racks below step
// up to about twice the sine's on their own (delays and reverbs add up); a switch that cuts a
// sounding chain steps ten times the sine's and more.
const float sineStep = static_cast<float>(kAmplitude * 2.0 * std::numbers::pi * kHz / kRate);
const float allowedStep = 3.0f * sineStep;

// Six locked effects whose sound rings on smoothly (delays and reverbs) after the input fades: a
// roll keeps them all, in a new order, and still crossfades to a fresh chain.
lauvrin::Rack ringingRack(float shade)
{
    lauvrin::Rack rack;
    rack.numSlots = 6;
    const struct
    {
        int type, variant;
        float values[4];
    } slots[] = {
        {2, 0, {0.75f - 3.0f * shade, 0.2f, 0.1f, 0.1f}}, // filter, low pass
        {3, 0, {0.5f, 0.4f, 0.3f, 0.2f}},           // chorus
        {5, 0, {0.9f, 0.5f, 0.9f, 0.5f + shade}},  // delay: long feedback, the most wet
        {5, 2, {0.9f - shade, 0.4f, 0.9f, 0.4f}},  // delay
        {6, 0, {0.9f, 0.5f, 0.9f, 0.9f - shade}},  // reverb: the most wet
        {6, 0, {0.8f - shade, 0.6f, 0.8f, 0.9f}},  // reverb
    };
    for (int s = 0; s < 6; ++s)
    {
        auto& slot = rack.slots[s];
        slot.type = slots[s].type;
        slot.variant = slots[s].variant;
        std::copy(std::begin(slots[s].values), std::end(slots[s].values), slot.value);
        slot.locked = true;
    }
    return rack;
}

float largestStep(const std::vector<float>& channel, std::size_t from)
{
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < channel.size(); ++i)
        largest = std::max(largest, std::abs(channel[i] - channel[i - 1]));
    return largest;
}

float largestStep(const std::vector<std::vector<float>>& out, std::size_t from)
{
    return std::max(largestStep(out[0], from), largestStep(out[1], from));
}

// Past the first blocks, where the rack starts at once on a silent engine.
constexpr std::size_t kFrom = 4 * kBlock;

TEST(LauvrinSwitchClicks, AHostTogglingRollOnAlternateBlocksNeverClicks)
{
    const auto processor = makeProcessor();
    processor->loadRack(ringingRack(0.0f), "Rings");
    ProcessorRenderer renderer(*processor, kRate, kBlock);
    auto& roll = *processor->parameters.getParameter("roll");
    renderer.beforeBlock = [&](std::int64_t start, int) {
        roll.setValueNotifyingHost((start / kBlock) % 2 == 1 ? 1.0f : 0.0f);
    };
    const int n = static_cast<int>(kRate * 1.5);
    const int structureBefore = processor->structureView.load();
    const auto out = renderer.render({cskl::test::sine(n, kHz, kRate, kAmplitude)}, BlockPlan::fixed(kBlock));

    EXPECT_GE(processor->structureView.load() - structureBefore, n / kBlock / 2 - 1) << "every rise rolled";
    EXPECT_LT(largestStep(out, kFrom), allowedStep) << "the sine steps " << sineStep;
}

TEST(LauvrinSwitchClicks, AStateRestoredDuringPlaybackFades)
{
    const auto other = makeProcessor();
    other->loadRack(ringingRack(0.15f), "Other rings");
    const auto state = lvrtest::saved(*other);

    const auto processor = makeProcessor();
    processor->loadRack(ringingRack(0.0f), "Rings");
    ProcessorRenderer renderer(*processor, kRate, kBlock);
    const std::int64_t restoreAt = 94 * kBlock; // about a second in, while the rack rings
    bool restored = false;
    renderer.beforeBlock = [&](std::int64_t start, int) {
        if (start == restoreAt)
        {
            lvrtest::load(*processor, state);
            restored = true;
        }
    };
    const int n = static_cast<int>(kRate * 1.6);
    const auto out = renderer.render({cskl::test::sine(n, kHz, kRate, kAmplitude)}, BlockPlan::fixed(kBlock));

    ASSERT_TRUE(restored);
    EXPECT_EQ(processor->presetNameCopy(), "Other rings");
    EXPECT_LT(largestStep(out, kFrom), allowedStep) << "the sine steps " << sineStep;
}

// The reference: the same racks never switched step no more than that either.
TEST(LauvrinSwitchClicks, TheRacksThemselvesStaySmooth)
{
    for (const float shade : {0.0f, 0.15f})
    {
        const auto processor = makeProcessor();
        processor->loadRack(ringingRack(shade), "Rings");
        ProcessorRenderer renderer(*processor, kRate, kBlock);
        const int n = static_cast<int>(kRate * 1.5);
        const auto out = renderer.render({cskl::test::sine(n, kHz, kRate, kAmplitude)}, BlockPlan::fixed(kBlock));
        EXPECT_LT(largestStep(out, kFrom), allowedStep) << "shade " << shade;
    }
}
} // namespace
