// A host's program choice as JUCE's VST3 wrapper passes it on: only when the chosen index differs
// from getCurrentProgram(). A new instance plays a roll, and a roll, a mutation, an edit, a user
// file or an unnamed state moves the sound away from the program last chosen: whichever program
// the host then chooses, the one it chose last included, must load.
#include "ProcessorForTests.h"

#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using lvrtest::makeProcessor;

// What JUCE 7's VST3 wrapper does when the host sets its program parameter.
void hostChooses(LauvrinProcessor& processor, int program)
{
    if (program != processor.getCurrentProgram())
        processor.setCurrentProgram(program);
}

bool playsProgram(LauvrinProcessor& processor, int program)
{
    return lvrtest::sameSound(processor.rackCopy(), lauvrin::presets::factoryRack(program))
           && processor.presetNameCopy() == processor.getProgramName(program) && !processor.modified.load();
}

bool noProgramIndex(int reported)
{
    return reported < 0 || reported >= 11;
}

TEST(LauvrinHostProgramChoice, ANewInstanceTakesProgramZero)
{
    const auto processor = makeProcessor();
    // The new instance still starts from a roll, unnamed.
    EXPECT_TRUE(processor->modified.load());
    EXPECT_TRUE(processor->presetNameCopy().isEmpty());
    EXPECT_EQ(processor->currentProgram.load(), 0);
    EXPECT_TRUE(noProgramIndex(processor->getCurrentProgram())) << "a roll is none of the programs";

    hostChooses(*processor, 0);
    EXPECT_TRUE(playsProgram(*processor, 0));
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

TEST(LauvrinHostProgramChoice, TheProgramChosenLastLoadsAgainOnceTheSoundMovedAway)
{
    const auto processor = makeProcessor();
    cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
    const auto blocks = [&](int count) {
        renderer.render({cskl::test::sine(512 * count, 220.0, 48000.0, 0.5f)}, cskl::test::BlockPlan::fixed(512));
    };
    const juce::TemporaryFile fileName(".lauvrin");
    const auto presetFile = fileName.getFile();
    ASSERT_TRUE(presetFile.replaceWithText(
        lauvrin::presets::wrap("LauvrinPreset", lauvrin::presets::factoryRack(10)).toXmlString()));
    const auto unnamedState = [&] {
        const auto other = makeProcessor();
        return lvrtest::saved(*other);
    }();

    const struct
    {
        std::string name;
        std::function<void()> moveAway;
    } cases[] = {
        {"the eye's roll", [&] { processor->roll(); }},
        {"a roll from the host",
         [&] {
             auto& roll = *processor->parameters.getParameter("roll");
             roll.setValueNotifyingHost(1.0f);
             blocks(1);
             roll.setValueNotifyingHost(0.0f);
             blocks(1);
         }},
        {"a mutation from the host",
         [&] {
             auto& mutate = *processor->parameters.getParameter("mutate");
             mutate.setValueNotifyingHost(1.0f);
             blocks(20);
             mutate.setValueNotifyingHost(0.0f);
         }},
        {"a value from the host",
         [&] {
             lvrtest::slotParameter(*processor, 0, 0).setValueNotifyingHost(0.987f);
             blocks(1);
         }},
        {"an edit",
         [&] {
             processor->editRack(LauvrinProcessor::Change::values, true,
                                 [](lauvrin::Rack& r) { r.slots[1].value[2] = 0.01f; });
         }},
        {"a user preset file", [&] { ASSERT_TRUE(processor->loadPresetFile(presetFile)); }},
        {"a state naming no program", [&] { lvrtest::load(*processor, unnamedState); }},
    };
    int program = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        program = (program + 3) % 11;
        hostChooses(*processor, program);
        ASSERT_TRUE(playsProgram(*processor, program));
        blocks(2);
        ASSERT_TRUE(lvrtest::pumpUntil([&] { return !processor->needsSync.load(); }));
        blocks(2);
        // Synchronising the host parameters with the program moves nothing.
        EXPECT_EQ(processor->getCurrentProgram(), program);
        hostChooses(*processor, program); // a reload of an unchanged program is not needed
        EXPECT_TRUE(playsProgram(*processor, program));

        c.moveAway();
        EXPECT_FALSE(playsProgram(*processor, program));
        EXPECT_TRUE(noProgramIndex(processor->getCurrentProgram()));
        EXPECT_EQ(processor->currentProgram.load(), program) << "the program last chosen stays";

        hostChooses(*processor, program);
        EXPECT_TRUE(playsProgram(*processor, program));
        EXPECT_EQ(processor->getCurrentProgram(), program);
    }
}

TEST(LauvrinHostProgramChoice, AStateNamingAProgramIsThatProgram)
{
    const auto source = makeProcessor();
    source->setCurrentProgram(5);
    const auto blob = lvrtest::saved(*source);

    const auto processor = makeProcessor();
    lvrtest::load(*processor, blob);
    EXPECT_EQ(processor->getCurrentProgram(), 5);
    hostChooses(*processor, 4);
    EXPECT_TRUE(playsProgram(*processor, 4));
}
} // namespace
