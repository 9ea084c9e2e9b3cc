// The window's small controls: what each press does to its parameter and what it looks like.
#include "EditorRig.h"

#include "wendraxa/editor/ChoiceSwitch.h"
#include "wendraxa/editor/FrameButton.h"
#include "wendraxa/editor/MiniToggle.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/ParamButton.h"
#include "wendraxa/editor/ParamChip.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/ValueSlider.h"

namespace
{
using wnd::test::EditorTest;

// Fixture for controls bound to the processor's parameter tree. The tests build a control on the
// stack, send it mouse events directly, and then read the parameter, the control's own state and
// the gestures the host saw.
class Controls : public EditorTest
{
protected:
    juce::AudioProcessorValueTreeState& tree() { return processor().parameters; }
    juce::RangedAudioParameter& parameter(const char* id) { return *tree().getParameter(id); }
    // Reads the value in the parameter's own units (a choice index, a percentage), while getValue
    // on the parameter gives the normalised 0..1 form.
    float plain(const char* id) { return tree().getRawParameterValue(id)->load(); }

    // Puts the control into the window (for the MIDI-learn walk), at the given bounds.
    void place(juce::Component& control, juce::Rectangle<int> bounds)
    {
        // The window does not take ownership of the control, so the tests that place one take it
        // out again before it goes out of scope.
        editor->addAndMakeVisible(control);
        control.setBounds(bounds);
    }

    static const juce::ModifierKeys left() { return juce::ModifierKeys::leftButtonModifier; }
    static const juce::ModifierKeys right() { return juce::ModifierKeys::rightButtonModifier; }
};

TEST_F(Controls, AChoiceSwitchSplitsItsWholeWidthIntoEqualSegments)
{
    // One press at x on a switch of the given width; expected is the zero-based segment.
    struct Case
    {
        int choices;
        int width;
        int x;
        int expected;
    };
    // The rows sit on both sides of each segment edge. With 2 choices in 100 units the edge is at
    // 50, so 49 gives 0 and 50 gives 1; with 3 choices in 90 units the edges are at 30 and 60, and
    // the last unit, 89, still gives 2.
    const Case cases[] = {
        {2, 100, 0, 0}, {2, 100, 49, 0}, {2, 100, 50, 1}, {2, 100, 99, 1},
        {3, 90, 0, 0}, {3, 90, 29, 0}, {3, 90, 30, 1}, {3, 90, 59, 1}, {3, 90, 60, 2}, {3, 90, 89, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.choices) + " choices, x " + juce::String(c.x));
        const bool two = c.choices == 2;
        // The two-label form serves an on/off parameter and the string list a parameter with
        // several choices. The control is new for each row, but the tree is not, so a row starts
        // from the value the row before it left.
        wnd::ui::ChoiceSwitch control = two ? wnd::ui::ChoiceSwitch(tree(), "sync", "", "free", "sync")
                                            : wnd::ui::ChoiceSwitch(tree(), "voices", "", juce::StringArray{"1", "2", "3"});
        control.setBounds(0, 0, c.width, 21);
        EXPECT_EQ(control.choiceAt(c.x), c.expected);

        // A press there sets the parameter to that choice, in one gesture.
        auto& target = parameter(two ? "sync" : "voices");
        // Attached after the control is built, so only what the press does is counted.
        uitest::HostView host(target);
        control.mouseDown(uitest::mouseAt(control, {static_cast<float>(c.x), 10.0f}, left()));
        // The raw value is a float, so it is rounded to compare it with a segment index.
        EXPECT_EQ(static_cast<int>(std::lround(plain(two ? "sync" : "voices"))), c.expected);
        EXPECT_EQ(control.index, c.expected);
        EXPECT_EQ(host.changesOutsideGesture, 0);
        // At most one gesture, not exactly one: a press may land on the segment already chosen.
        // The row at x 49, for example, starts with "sync" at the 0 that the press at x 0 left.
        // Any gesture that is opened must still be closed.
        EXPECT_LE(host.begins, 1);
        EXPECT_EQ(host.begins, host.ends);
    }
}

TEST_F(Controls, AChoiceSwitchOnAnOnOffParameterShowsSegmentOneWhenOn)
{
    wnd::ui::ChoiceSwitch control(tree(), "pitchMinor", "SCALE", "major", "minor");
    EXPECT_EQ(control.index, 0);
    // The change comes from the parameter and not from a press, so this covers the way from the
    // tree back to the control.
    parameter("pitchMinor").setValueNotifyingHost(1.0f);
    // Messages are run before the index is read, so that an update posted to the message loop has
    // arrived as well.
    uitest::pumpMessages();
    EXPECT_EQ(control.index, 1);
    EXPECT_EQ(wnd::tips::tagOf(control), "pitchMinor");
}

// A right press on each kind of control must reach the window as a learn request and leave the
// parameter alone. The request reads as the parameter id, a space and the control's name; a switch
// with an empty title goes by its choices joined with " / ", hence "voices 1 / 2 / 3".
TEST_F(Controls, APopupClickAsksTheWindowForMidiLearnUnderTheControlsName)
{
    wnd::ui::ChoiceSwitch voices(tree(), "voices", "", juce::StringArray{"1", "2", "3"});
    wnd::ui::ChoiceSwitch scale(tree(), "pitchMinor", "SCALE", "major", "minor");
    wnd::ui::ParamChip chip(tree(), "halo", "halo", wnd::theme::colour::haloColour);
    wnd::ui::ParamButton button(tree(), "freeze", "freeze", false);
    wnd::ui::ValueSlider slider(tree(), "cheek", "CHEEK", juce::Colours::transparentBlack);
    place(voices, {0, 0, 90, 21});
    place(scale, {0, 30, 136, 44});
    place(chip, {0, 80, 42, 20});
    place(button, {0, 110, 70, 28});
    place(slider, {0, 150, 142, 48});

    // Kept for comparison, because "voices" has several choices and a test against 0.5 would not
    // show whether it moved.
    const float voicesBefore = plain("voices");
    // The position would matter if the press were taken as a choice: x 80 of 90 lies in the third
    // segment (80 / 30 = 2), and x 120 of 136 on the next switch lies in the "minor" half.
    voices.mouseDown(uitest::mouseAt(voices, {80.0f, 10.0f}, right()));
    scale.mouseDown(uitest::mouseAt(scale, {120.0f, 30.0f}, right()));
    chip.mouseDown(uitest::mouseAt(chip, {20.0f, 10.0f}, right()));
    button.mouseDown(uitest::mouseAt(button, {30.0f, 14.0f}, right()));
    // The button gets the release too, so a flip on either half of the click would show up below.
    button.mouseUp(uitest::mouseAt(button, {30.0f, 14.0f}, right()));
    // The inner slider receives the mouse, so the position is in its coordinates and not in those
    // of the whole control.
    slider.slider.mouseDown(uitest::mouseAt(slider.slider, {100.0f, 11.0f}, right()));

    // The list compares in order, so the requests have to arrive in the order of the presses, one
    // for each control.
    EXPECT_EQ(editor->midiMenuRequests,
              juce::StringArray({"voices 1 / 2 / 3", "pitchMinor SCALE", "halo halo", "freeze freeze", "cheek CHEEK"}));
    EXPECT_EQ(plain("voices"), voicesBefore);
    EXPECT_LT(plain("pitchMinor"), 0.5f);
    EXPECT_LT(plain("halo"), 0.5f);
    EXPECT_LT(plain("freeze"), 0.5f);
    editor->removeChildComponent(&voices);
    editor->removeChildComponent(&scale);
    editor->removeChildComponent(&chip);
    editor->removeChildComponent(&button);
    editor->removeChildComponent(&slider);
}

TEST_F(Controls, AValueSliderDragIsOneGestureAndARightClickedDragChangesNothing)
{
    wnd::ui::ValueSlider control(tree(), "cheek", "CHEEK", juce::Colours::transparentBlack);
    place(control, {0, 0, 142, 48});
    // The drags go straight to the inner slider. After the modifiers, mouseAt takes the click
    // count and the point where the press began, which stays at {20, 11} through a whole drag.
    auto& track = control.slider;
    auto& cheek = parameter("cheek");

    {
        uitest::HostView host(cheek);
        track.mouseDown(uitest::mouseAt(track, {20.0f, 11.0f}, left()));
        track.mouseDrag(uitest::mouseAt(track, {70.0f, 11.0f}, left(), 1, {20.0f, 11.0f}));
        track.mouseDrag(uitest::mouseAt(track, {120.0f, 11.0f}, left(), 1, {20.0f, 11.0f}));
        track.mouseUp(uitest::mouseAt(track, {120.0f, 11.0f}, {}, 1, {20.0f, 11.0f}));
        EXPECT_EQ(host.begins, 1);
        EXPECT_EQ(host.ends, 1);
        EXPECT_EQ(host.changesOutsideGesture, 0);
        // At least two values have to arrive within the one gesture, so the parameter follows the
        // drag and does not just jump once at the end.
        EXPECT_GT(host.values.size(), 1u);
    }

    // The left drag ended at x 120 and the right one goes from 20 to 5, so a right drag that had
    // any effect would move the value well away from this one.
    const float before = cheek.getValue();
    {
        // A second view starts its counts at zero, apart from the left drag's gesture.
        uitest::HostView host(cheek);
        track.mouseDown(uitest::mouseAt(track, {20.0f, 11.0f}, right()));
        track.mouseDrag(uitest::mouseAt(track, {5.0f, 11.0f}, right(), 1, {20.0f, 11.0f}));
        track.mouseUp(uitest::mouseAt(track, {5.0f, 11.0f}, {}, 1, {20.0f, 11.0f}));
        EXPECT_EQ(host.begins, 0);
        EXPECT_TRUE(host.values.empty());
    }
    EXPECT_EQ(cheek.getValue(), before);
    // Exactly one request: the right press asks for the menu, while its drag and release, and the
    // whole left drag before it, ask for nothing.
    EXPECT_EQ(editor->midiMenuRequests, juce::StringArray("cheek CHEEK"));
    editor->removeChildComponent(&control);
}

TEST_F(Controls, AValueSliderDoubleClickReturnsToTheDefault)
{
    wnd::ui::ValueSlider control(tree(), "memory", "MEMORY", juce::Colours::transparentBlack);
    control.setBounds(0, 0, 142, 48);
    auto& memory = parameter("memory");
    // setValueNotifyingHost takes a normalised value, so 55 is converted first. The check that 55
    // arrived proves that the slider starts away from its default of 30 and that the double click
    // has something to undo.
    memory.setValueNotifyingHost(memory.convertTo0to1(55.0f));
    uitest::pumpMessages();
    EXPECT_EQ(plain("memory"), 55.0f);
    // Created after the move to 55, so that this change, made without a gesture, is not counted
    // against the slider.
    uitest::HostView host(memory);
    control.slider.mouseDoubleClick(uitest::mouseAt(control.slider, {40.0f, 11.0f}, left(), 2));
    EXPECT_EQ(plain("memory"), 30.0f);
    // The reset is a change like any other and has to lie inside a gesture.
    EXPECT_EQ(host.changesOutsideGesture, 0);
}

TEST_F(Controls, ASliderClosedMidDragEndsItsGesture)
{
    auto& cheek = parameter("cheek");
    // Declared outside the block so that it outlives the control and sees what the control's
    // destructor does.
    uitest::HostView host(cheek);
    {
        wnd::ui::ValueSlider control(tree(), "cheek", "CHEEK", juce::Colours::transparentBlack);
        control.setBounds(0, 0, 142, 48);
        control.slider.mouseDown(uitest::mouseAt(control.slider, {30.0f, 11.0f}, left()));
        EXPECT_EQ(host.begins, 1);
    }
    // No mouseUp was ever sent, so the end can only come from the destruction of the control.
    // Without it the host would go on treating the parameter as held.
    EXPECT_EQ(host.ends, 1);
}

TEST_F(Controls, ALatchingButtonFlipsAndAMomentaryOneReturnsToZeroWhereverReleased)
{
    {
        wnd::ui::ParamButton freeze(tree(), "freeze", "freeze", false);
        freeze.setBounds(0, 0, 70, 28);
        uitest::HostView host(parameter("freeze"));
        // Two full clicks: the first turns "freeze" on from its initial off state, the second
        // turns it off again.
        for (const float expected : {1.0f, 0.0f})
        {
            freeze.mouseDown(uitest::mouseAt(freeze, {30.0f, 14.0f}, left()));
            freeze.mouseUp(uitest::mouseAt(freeze, {30.0f, 14.0f}));
            EXPECT_EQ(plain("freeze"), expected);
            // The button's own state has to match the parameter after each click, since that is
            // what it draws.
            EXPECT_EQ(freeze.on, expected > 0.5f);
        }
        // One gesture for each of the two clicks, even though a latching button changes its value
        // only once per click.
        EXPECT_EQ(host.begins, 2);
        EXPECT_EQ(host.ends, 2);
        EXPECT_EQ(host.changesOutsideGesture, 0);
    }
    {
        // The last argument makes the button momentary: the parameter is 1 only while the button
        // is held.
        wnd::ui::ParamButton forget(tree(), "forget", "forget", true);
        forget.setBounds(0, 0, 70, 28);
        uitest::HostView host(parameter("forget"));
        forget.mouseDown(uitest::mouseAt(forget, {30.0f, 14.0f}, left()));
        EXPECT_EQ(plain("forget"), 1.0f);
        // Released at {300, -40}, far outside the 70 by 28 button. The return to zero must not
        // depend on where the mouse is, or the parameter would stay on after a press that slid
        // off.
        forget.mouseUp(uitest::mouseAt(forget, {300.0f, -40.0f}, {}, 1, {30.0f, 14.0f}));
        EXPECT_EQ(plain("forget"), 0.0f);
        EXPECT_EQ(host.begins, 1);
        EXPECT_EQ(host.ends, 1);
        // Exactly two changes, 1 on the press and 0 on the release, both within the single gesture
        // that spans the hold.
        EXPECT_EQ(host.values, (std::vector<float>{1.0f, 0.0f}));
        EXPECT_EQ(host.changesOutsideGesture, 0);
    }
}

TEST_F(Controls, AMomentaryButtonClosedWhileHeldReturnsToZeroAndEndsItsGesture)
{
    // Outlives the button, as the last change and the end of the gesture come from its destructor.
    uitest::HostView host(parameter("forget"));
    {
        wnd::ui::ParamButton forget(tree(), "forget", "forget", true);
        forget.setBounds(0, 0, 70, 28);
        forget.mouseDown(uitest::mouseAt(forget, {30.0f, 14.0f}, left()));
        EXPECT_EQ(plain("forget"), 1.0f);
    }
    // With the button gone no release can arrive any more, so the destructor has to bring the
    // parameter back or it would stay at 1.
    EXPECT_EQ(plain("forget"), 0.0f);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
}

TEST_F(Controls, AChipFlipsItsParameterInOneGesture)
{
    wnd::ui::ParamChip chip(tree(), "limit", "limit", wnd::theme::colour::hot);
    chip.setBounds(0, 0, 49, 20);
    // The starting state is read and not assumed, so the test holds for either default: one press
    // inverts it and a second restores it.
    const bool first = plain("limit") > 0.5f;
    uitest::HostView host(parameter("limit"));
    // Only presses are sent; a chip flips on mouseDown and needs no release.
    chip.mouseDown(uitest::mouseAt(chip, {10.0f, 10.0f}, left()));
    EXPECT_EQ(plain("limit") > 0.5f, !first);
    chip.mouseDown(uitest::mouseAt(chip, {10.0f, 10.0f}, left()));
    EXPECT_EQ(plain("limit") > 0.5f, first);
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(wnd::tips::tagOf(chip), "limit");
}

// The toggle has no parameter. It asks the first callback for its state and calls the second on a
// press, so the state stays with its owner.
TEST(WendraxaMiniToggle, AnyPressFlipsIt)
{
    bool on = false;
    wnd::ui::MiniToggle toggle("M", [&] { return on; }, [&] { on = !on; });
    toggle.setBounds(0, 0, 17, 17);
    toggle.mouseDown(uitest::mouseAt(toggle, {8.0f, 8.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(on);
    toggle.mouseDown(uitest::mouseAt(toggle, {8.0f, 8.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(on);
    // Ctrl with the left button is the popup click on macOS; here it has to flip the toggle like
    // any other press.
    toggle.mouseDown(uitest::mouseAt(toggle, {8.0f, 8.0f},
                                     juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE(on);
}

TEST(WendraxaFrameButton, AnyButtonReleasedInsideClicks)
{
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        int clicks;
    };
    // The bounds are 40 by 28 from the origin, so the insides end just before x 40 and y 28. The
    // two outside rows sit exactly on those limits and must not click.
    const Case cases[] = {
        {"left inside", {20.0f, 14.0f}, juce::ModifierKeys::leftButtonModifier, 1},
        {"right inside", {20.0f, 14.0f}, juce::ModifierKeys::rightButtonModifier, 1},
        {"left outside", {40.0f, 14.0f}, juce::ModifierKeys::leftButtonModifier, 0},
        {"right outside", {20.0f, 28.0f}, juce::ModifierKeys::rightButtonModifier, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int clicks = 0;
        wnd::ui::FrameButton button(">", [&] { ++clicks; });
        button.setBounds(0, 0, 40, 28);
        // Only the release is sent: the click is decided by where the button comes up.
        button.mouseUp(uitest::mouseAt(button, c.at, c.mods));
        EXPECT_EQ(clicks, c.clicks);
    }
}

// Every control in every look, off and on, on a sheet of the hood's panel colour.
TEST_F(Controls, EveryControlInEveryLookOffAndOn)
{
    // The order matches the look index passed to palette(); the names serve the traces and the
    // picture files.
    const char* looks[] = {"ink", "glass", "signal"};
    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE(looks[look]);
        const auto& p = wnd::theme::palette(look);
        for (const bool on : {false, true})
        {
            for (const char* id : {"freeze", "halo", "pitchMinor"})
                parameter(id).setValueNotifyingHost(on ? 1.0f : 0.0f);
            // Normalised values, which are also the share of the track that should be filled; the
            // pixel positions below reuse them.
            parameter("cheek").setValueNotifyingHost(on ? 0.8f : 0.2f);
            parameter("shuffle").setValueNotifyingHost(on ? 0.7f : 0.3f);

            juce::Component sheet;
            // The look is set on the sheet alone, and the controls inside it are expected to paint
            // in that look's colours.
            sheet.getProperties().set("wndLook", look);
            sheet.setBounds(0, 0, 560, 60);
            wnd::ui::ValueSlider plainSlider(tree(), "cheek", "CHEEK", juce::Colours::transparentBlack);
            wnd::ui::ValueSlider accented(tree(), "shuffle", "WEIGHT", wnd::theme::colour::shuffle);
            wnd::ui::ParamButton button(tree(), "freeze", "freeze", false);
            wnd::ui::ParamChip chip(tree(), "halo", "halo", wnd::theme::colour::haloColour);
            wnd::ui::ChoiceSwitch choice(tree(), "pitchMinor", "SCALE", "major", "minor");
            bool toggled = on;
            // The toggle is never pressed here; it only reads its state through the first
            // callback.
            wnd::ui::MiniToggle toggle("M", [&] { return toggled; }, [&] { toggled = !toggled; });
            wnd::ui::FrameButton frame(on ? ">" : "save", nullptr);
            plainSlider.setBounds(4, 6, 142, 48);
            accented.setBounds(150, 6, 142, 48);
            button.setBounds(296, 6, 70, 28);
            chip.setBounds(370, 10, 42, 20);
            choice.setBounds(416, 6, 100, 44);
            toggle.setBounds(520, 6, 17, 17);
            frame.setBounds(520, 28, 36, 28);
            for (juce::Component* c : std::initializer_list<juce::Component*>{&plainSlider, &accented, &button, &chip,
                                                                               &choice, &toggle, &frame})
                sheet.addAndMakeVisible(c);
            uitest::pumpMessages();

            // Starts as a clear image and is then filled with the panel colour, because a plain
            // component paints no background and the off states are compared with the panel.
            juce::Image image(juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
            {
                // The graphics context ends with this block, before the pixels are saved and read.
                juce::Graphics g(image);
                g.fillAll(p.panel);
                sheet.paintEntireComponent(g, true);
            }
            cskl::test::savePng(image, juce::String("wendraxa-controls-") + looks[look] + (on ? "-on" : "-off"));

            // The unaccented slider fills its track in the text colour, the accented one in its accent.
            const int filledX = 4 + 7 + static_cast<int>(128 * (on ? 0.8f : 0.2f)) - 10;
            // The point lies 10 units short of the value, inside the filled part. The track is 142
            // - 2 * 7 = 128 wide, so at 0.8 x is 4 + 7 + 102 - 10 = 103 and at 0.2 it is 4 + 7 +
            // 25 - 10 = 26.
            EXPECT_TRUE(uitest::nearbyPixelNear(image, {filledX, 6 + 24 + 11}, p.text, 30));
            // The same sum for the second slider: 150 + 7 + 89 - 10 = 236 at 0.7 and 150 + 7 + 38
            // - 10 = 185 at 0.3.
            const int accentX = 150 + 7 + static_cast<int>(128 * (on ? 0.7f : 0.3f)) - 10;
            EXPECT_TRUE(uitest::nearbyPixelNear(image, {accentX, 6 + 24 + 11}, wnd::theme::colour::shuffle, 30));
            // The latching button is filled with the text colour when on, with the panel when off.
            EXPECT_TRUE(uitest::pixelNear(image, 296 + 6, 6 + 5, on ? p.text : p.panel, 20));
            // The chosen segment of the switch: "minor" (right) when on, "major" (left) when off.
            EXPECT_TRUE(uitest::pixelNear(image, on ? 416 + 95 : 416 + 5, 6 + 30, p.text, 20));
            // The other half has to show the panel, or a switch filled over its whole width would
            // pass. The halves meet at 416 + 50 = 466, so 421 is in the left one and 511 in the
            // right.
            EXPECT_TRUE(uitest::pixelNear(image, on ? 416 + 5 : 416 + 95, 6 + 30, p.panel, 20));
            // The mini toggle is filled when on.
            EXPECT_TRUE(uitest::pixelNear(image, 520 + 3, 6 + 13, on ? p.text : p.panel, 20));
        }
    }
}
} // namespace
