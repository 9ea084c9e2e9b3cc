// Switching between the Easy and Pro pages through the editor keeps Deck B's sound: Pro to Easy
// solves Delay and the trims, Easy to Pro writes the mapped motion into Deck B's own values, each
// value as its own gesture with "mode" last.
#include "EditorRig.h"

using brevinox_editor_test::EditorTest;

namespace
{
class ModeSwitch : public EditorTest
{
protected:
    // The parameters set inside their own gestures, in order; empty when anything else happened.
    juce::StringArray ownGestures() const
    {
        juce::StringArray ids;
        const auto& e = log.events;
        for (size_t i = 0; i < e.size(); i += 3)
        {
            if (i + 2 >= e.size() || ! e[i].startsWith ("b:"))
                return {};
            const auto id = e[i].substring (2);
            if (e[i + 1] != "v:" + id || e[i + 2] != "e:" + id)
                return {};
            ids.add (id);
        }
        return ids;
    }
};

TEST_F (ModeSwitch, ProToEasyToProGivesDeckBsValuesBack)
{
    set ("mode", 1.0f);
    tick();
    set ("movement", 50.0f);
    const std::pair<const char*, float> deckB[] = { { "b_delay", 30.0f }, { "b_rate", 0.8f }, { "b_depth", 3.0f },
                                                    { "b_wow", 12.0f },   { "b_flutter", 8.0f } };
    for (const auto& [id, v] : deckB)
        set (id, v);
    set ("a_delay", 4.0f);

    log.clear();
    editor->modeSwitch.mouseDown (uitest::mouseAt (editor->modeSwitch, { 20.0f, 15.0f })); // the Easy half
    EXPECT_EQ (ownGestures(), juce::StringArray ({ "varispeed", "rate_trim", "depth_trim", "wow_trim", "flutter_trim", "mode" }));
    EXPECT_TRUE (showsEasy());
    EXPECT_FLOAT_EQ (value ("varispeed"), 30.0f);
    EXPECT_NEAR (value ("wow_trim"), -13.0f, 1e-4f);
    EXPECT_NEAR (value ("flutter_trim"), -9.5f, 1e-4f);

    log.clear();
    editor->modeSwitch.mouseDown (uitest::mouseAt (editor->modeSwitch, { 120.0f, 15.0f })); // the Pro half
    EXPECT_EQ (ownGestures(), juce::StringArray ({ "b_delay", "b_rate", "b_depth", "b_wow", "b_flutter", "mode" }));
    EXPECT_TRUE (showsPro());

    EXPECT_NEAR (value ("b_delay"), 30.0f, 1e-4f);
    EXPECT_NEAR (value ("b_rate"), 0.8f, 0.0005f);
    EXPECT_NEAR (value ("b_depth"), 3.0f, 0.0005f);
    EXPECT_NEAR (value ("b_wow"), 12.0f, 0.05f);
    EXPECT_NEAR (value ("b_flutter"), 8.0f, 0.05f);
    EXPECT_FLOAT_EQ (value ("movement"), 50.0f);
    EXPECT_FLOAT_EQ (value ("a_delay"), 4.0f) << "Deck A is never mapped";
}

TEST_F (ModeSwitch, AProDelayBeyondTheEasyRangeBecomesItsTop)
{
    set ("mode", 1.0f);
    set ("b_delay", 80.0f);
    editor->switchMode (true);
    EXPECT_FLOAT_EQ (value ("varispeed"), 40.0f);
}

TEST_F (ModeSwitch, ChoosingTheModeAlreadySetWritesNothingButShowsItsPage)
{
    for (const bool easy : { true, false })
    {
        set ("mode", easy ? 0.0f : 1.0f);
        editor->easyPage.setVisible (! easy);
        editor->proPage.setVisible (easy);
        editor->modeSwitch.easy = ! easy;
        log.clear();
        editor->switchMode (easy);
        EXPECT_TRUE (log.events.empty()) << easy;
        EXPECT_EQ (easy ? showsEasy() : showsPro(), true) << easy;
    }
}
} // namespace
