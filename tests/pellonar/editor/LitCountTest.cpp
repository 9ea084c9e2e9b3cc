// The status line's lit count at its boundary: a module counts as lit only while its heard
// on-level is above one half.
#include "EditorRig.h"

namespace
{
class LitCount : public plntest::EditorTest
{
protected:
    // The other sound: this one with the tape module off.
    void storeOtherWithoutTape()
    {
        processor->properties.set ("abOther", "<PellonarPreset name=\"x\" version=\"1.0\"><PARAM id=\"tapeOn\" value=\"0\"/></PellonarPreset>");
        processor->properties.set ("abSlot", 0);
        processor->updateOther();
        ASSERT_TRUE (processor->hasOther);
    }

    juce::String count()
    {
        editor->refresh();
        return editor->infoLine.text.upToFirstOccurrenceOf (" lit", true, false);
    }
};
} // namespace

TEST_F (LitCount, AModuleHalfWayBetweenOnAndOffIsNotLit)
{
    ASSERT_EQ (count(), "6 of 8 lit");
    storeOtherWithoutTape();

    // The tape is heard at 1 - morph: lit above one half only.
    for (const auto& [morph, expected] : { std::pair { 0.0f, "6 of 8 lit" }, { 0.49f, "6 of 8 lit" }, { 0.5f, "5 of 8 lit" },
                                           { 0.51f, "5 of 8 lit" }, { 1.0f, "5 of 8 lit" } })
    {
        set ("morph", morph);
        EXPECT_EQ (count(), expected) << "morph " << morph;
    }
}
