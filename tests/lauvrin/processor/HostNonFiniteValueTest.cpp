// A host that sends a slot value that is not a number, once: the rack keeps its value, the host is
// given a finite one back, and nothing of it is left to overwrite the values of a later roll,
// program or state.
#include "ProcessorForTests.h"

#include "lauvrin/engine/FactoryRacks.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::pumpUntil;
using lvrtest::slotParameter;

// JUCE's parameter classes check every value against the range on its way (the framework's own
// assertion, silent in a plug-in's release build) and store a NaN all the same, and the parameter
// tree's timer passes it on once more before the plug-in gives the host a finite value back.
// While a test sends NaNs, that check alone is let pass; any other assertion still fails it.
class FrameworkRangeChecksPass final : public juce::Logger
{
public:
    FrameworkRangeChecksPass() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~FrameworkRangeChecksPass() override { juce::Logger::setCurrentLogger(previous); }

private:
    void logMessage(const juce::String& message) override
    {
        if (message.contains("juce_NormalisableRange.h") || previous == nullptr)
            return;
        previous->writeToLog(message);
    }

    juce::Logger* const previous;
};

// A host's write of a NaN, as JUCE's wrappers pass it on.
void hostSendsNan(juce::RangedAudioParameter& parameter)
{
    parameter.setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
}

// The parameter's value as the host reads it, read without the framework's range check.
float hostValue(juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<juce::AudioParameterFloat&>(parameter).get();
}

TEST(LauvrinHostNonFiniteValue, ANanSlotValueLeavesNothingBehindAfterTheNextRackChange)
{
    const FrameworkRangeChecksPass rangeChecks;
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    const auto blocks = [&](int count) {
        renderer.render({cskl::test::sine(512 * count, 220.0, 48000.0, 0.5f)}, cskl::test::BlockPlan::fixed(512));
    };
    const auto settle = [&] {
        blocks(2);
        ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
        blocks(2);
    };
    const auto someState = [] {
        const auto other = makeProcessor();
        other->setCurrentProgram(6);
        return lvrtest::saved(*other);
    }();

    const struct
    {
        std::string name;
        std::function<void()> change;
    } cases[] = {
        {"a roll from the host",
         [&] {
             auto& roll = *processor->parameters.getParameter("roll");
             roll.setValueNotifyingHost(1.0f);
             blocks(1);
             roll.setValueNotifyingHost(0.0f);
         }},
        {"the eye's roll", [&] { processor->roll(); }},
        {"a program", [&] { processor->setCurrentProgram(3); }},
        {"a state", [&] { lvrtest::load(*processor, someState); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        processor->setCurrentProgram(0); // four slots; slot 0 is a Drive
        settle();
        const float before = processor->rackCopy().slots[0].value[1];

        // The host sends a NaN for slot 1's second value, as its automation write would.
        auto& parameter = slotParameter(*processor, 0, 1);
        hostSendsNan(parameter);
        EXPECT_FLOAT_EQ(hostValue(parameter), before) << "the parameter keeps the value played";
        blocks(3);
        EXPECT_EQ(processor->rackCopy().slots[0].value[1], before) << "the rack keeps its value";
        ASSERT_TRUE(pumpUntil([&] { return std::isfinite(hostValue(parameter)); }))
            << "the host is given a finite value back";
        EXPECT_FLOAT_EQ(parameter.getValue(), before);

        c.change();
        settle();
        const auto rack = processor->rackCopy();
        blocks(4);
        EXPECT_TRUE(lvrtest::sameSound(processor->rackCopy(), rack)) << "the new rack keeps its own values";
        for (int s = 0; s < rack.numSlots; ++s)
            for (int m = 0; m < 4; ++m)
                EXPECT_FLOAT_EQ(slotParameter(*processor, s, m).getValue(), rack.slots[s].value[m])
                    << "slot " << s << " value " << m;
    }
}

// A NaN for a slot beyond the rack's count changes nothing in the rack, and the host still gets a
// finite value back: the value last exchanged there.
TEST(LauvrinHostNonFiniteValue, ANanBeyondTheCountIsGivenBackItsLastValue)
{
    const FrameworkRangeChecksPass rangeChecks;
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    processor->setCurrentProgram(5); // three slots
    renderer.render({cskl::test::sine(1024, 220.0, 48000.0, 0.5f)}, cskl::test::BlockPlan::fixed(512));
    ASSERT_TRUE(pumpUntil([&] { return !processor->needsSync.load(); }));
    const int version = processor->rackVersion.load();

    auto& parameter = slotParameter(*processor, 4, 2);
    const float last = parameter.getValue();
    hostSendsNan(parameter);
    EXPECT_FLOAT_EQ(hostValue(parameter), last) << "the parameter keeps the value played";
    renderer.render({cskl::test::sine(2048, 220.0, 48000.0, 0.5f)}, cskl::test::BlockPlan::fixed(512));
    ASSERT_TRUE(pumpUntil([&] { return std::isfinite(hostValue(parameter)); }));
    EXPECT_FLOAT_EQ(parameter.getValue(), last);
    EXPECT_EQ(processor->rackVersion.load(), version) << "no commit";
}
} // namespace
