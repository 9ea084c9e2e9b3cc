// The window's A/B swap (a fader at rest on the other sound's end) writes the parameters itself.
// A program the host chose inside its audio callback waits for the message thread's poll; a swap
// made meanwhile is the plug-in's own doing, not a value to set again over that program.
#include "EditorRig.h"
#include "common/AudioCallbackScope.h"
#include "pellonar/processor/FactoryPresets.h"

namespace
{
int firstSingleProgramAfterTheFirst()
{
    const auto& table = pln::factoryPresets();
    for (size_t i = 1; i < table.size(); ++i)
        if (! table[i].isMorph())
            return (int) i;
    return -1;
}

class SwapBesideAWaitingProgram : public plntest::EditorTest
{
};

TEST_F (SwapBesideAWaitingProgram, TheProgramKeepsItsSound)
{
    const int program = firstSingleProgramAfterTheFirst();
    ASSERT_GT (program, 0);

    // The other sound: this one with more kaputt, heard at the fader's end.
    const float before = value ("kaputt");
    set ("kaputt", 0.8f);
    processor->presets.setSlots (0, processor->presets.toText());
    set ("kaputt", before);
    set ("morph", 1.0f);
    uitest::pumpMessages();

    {
        const cskl::AudioCallbackScope insideTheCallback;
        processor->setCurrentProgram (program);
    }
    ASSERT_EQ (processor->sounds.programWaiting(), program);

    editor->refresh();
    ASSERT_EQ (processor->presets.getSlot(), 1) << "the window did not swap";
    ASSERT_EQ (processor->sounds.programWaiting(), program);

    ASSERT_TRUE (uitest::pumpUntil ([&] { return processor->sounds.programWaiting() < 0; }));

    const auto expected = plntest::makeProcessor();
    expected->presets.loadFactory (program);
    for (auto* parameter : processor->getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || pln::Presets::isSetupParameter (ranged->paramID))
            continue;
        EXPECT_EQ (value (ranged->paramID.toRawUTF8()), plntest::plainOf (*expected, ranged->paramID.toRawUTF8()))
            << ranged->paramID;
    }
}
} // namespace
