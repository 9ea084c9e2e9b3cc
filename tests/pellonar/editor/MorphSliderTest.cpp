/*
 * Drives the morph slider with a hand-set clock and synthetic mouse events, and checks the fader's
 * value, the gestures a host sees, the undo steps and the callbacks. Clicks on the A and B caps
 * start timed glides, or pin a sound while auto is on; presses on the track move the fader at
 * once. Time passes only when a test moves the clock, and a glide advances when the timer callback
 * then runs, so both are needed. Most tests also check that gestures and undo steps which were
 * opened get closed again.
 */
#include "pellonar/editor/MorphSlider.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using pln::ui::MorphSlider;
using uitest::mouseAt;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// Members are built in this order and destroyed in reverse: the slider and the host view refer to
// the processor's parameters, so the processor has to come first.
struct MorphSliderTest : ::testing::Test
{
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;
    MorphSlider slider { *theme, processor->tree };
    uitest::HostView morphHost { *processor->tree.getParameter ("morph") };

    double ms = 1000.0;
    std::vector<int> chosen;
    int undoOpened = 0;
    int undoClosed = 0;
    std::vector<int> pins;
    int unpins = 0, freeRuns = 0, follows = 0, slotMenus = 0, autoMenus = 0;
    // What autoState reports: with 1 the auto key is lit steadily and a click stops auto, with 2
    // it blinks and a click asks for a free run.
    int state = 1;
    int pinned = -1;
    float heard = 0.0f;

    MorphSliderTest()
    {
        // All click points below, and the track's ends at y = 81 and y = 271, hold for this size.
        slider.setBounds (0, 0, 160, 293);
        slider.clock = [this] { return ms; };
        slider.secondsPerBar = [] { return 2.0; }; // 120 bpm in 4/4
        slider.onChooseSlot = [this] (int s) { chosen.push_back (s); };
        slider.onGesture = [this] (bool open) { ++(open ? undoOpened : undoClosed); };
        // The slider reads the pin back through pinnedSlot, so the pin and unpin callbacks have to
        // store it. Otherwise a second click on the same cap would not find its sound pinned.
        slider.onPin = [this] (int s) { pins.push_back (s); pinned = s; };
        slider.onUnpin = [this] { ++unpins; pinned = -1; };
        slider.pinnedSlot = [this] { return pinned; };
        slider.onFreeRun = [this] { ++freeRuns; };
        slider.onFollowSong = [this] { ++follows; };
        slider.onSlotMenu = [this] { ++slotMenus; };
        slider.onAutoMenu = [this] { ++autoMenus; };
        slider.autoState = [this] { return state; };
        slider.shownPosition = [this] { return heard; };
    }

    float morph() { return plntest::plainOf (*processor, "morph"); }
    bool autoOn() { return plntest::plainOf (*processor, "morphAuto") > 0.5f; }
    // Pumping the messages lets the slider learn of the parameter change before the test goes on.
    void setAuto (bool on)
    {
        plntest::setPlain (*processor, "morphAuto", on ? 1.0f : 0.0f);
        uitest::pumpMessages();
    }
    void press (float x, float y, juce::ModifierKeys mods = left) { slider.mouseDown (mouseAt (slider, { x, y }, mods)); }
    void release (float x, float y, juce::ModifierKeys mods = {}) { slider.mouseUp (mouseAt (slider, { x, y }, mods)); }
    // A cap acts on the release, so a click here is a mouseUp without a mouseDown before it.
    void clickA() { release (130.0f, 270.0f); }
    void clickB() { release (130.0f, 78.0f); }
    void clickAuto() { release (130.0f, 205.0f); }
    // The clock must move before the callback, which measures the time gone by from it. A single
    // call counts for at most 250 ms, so longer stretches need several ticks.
    void tick (double milliseconds)
    {
        ms += milliseconds;
        slider.timerCallback();
    }
};

TEST_F (MorphSliderTest, APressOnTheTrackJumpsTheFader)
{
    // The track runs 190 pixels from B at y = 81 down to A at y = 271, so the value is (271 - y) /
    // 190: y = 176 gives 95 / 190 = 0.5.
    for (auto [y, expected] : { std::pair { 81.0f, 1.0f }, { 271.0f, 0.0f }, { 176.0f, 0.5f } })
    {
        press (50.0f, y);
        EXPECT_FLOAT_EQ (morph(), expected) << y;
        release (50.0f, y);
    }
    EXPECT_EQ (morphHost.begins, 3);
    EXPECT_EQ (morphHost.ends, 3);
    EXPECT_EQ (morphHost.changesOutsideGesture, 0);
}

TEST_F (MorphSliderTest, APressWhileAutoRunsSwitchesItOffFirst)
{
    setAuto (true);
    heard = 0.9f;
    press (50.0f, 176.0f);
    EXPECT_FALSE (autoOn());
    EXPECT_EQ (follows, 1);
    // The fader goes to the pressed point, not to the 0.9 that was heard while auto ran.
    EXPECT_FLOAT_EQ (morph(), 0.5f);
    release (50.0f, 176.0f);
}

TEST_F (MorphSliderTest, AReleasedDragSnapsNearTheEndsAndChoosesTheSlot)
{
    struct Case
    {
        float releasedAt;
        float value;
        int slot;
    };
    // The snap zones end at 0.03 from either end.
    for (auto c : { Case { 0.98f, 1.0f, 1 }, Case { 0.975f, 1.0f, 1 }, Case { 0.965f, 0.965f, 1 }, Case { 0.5f, 0.5f, 1 },
                    Case { 0.49f, 0.49f, 0 }, Case { 0.035f, 0.035f, 0 }, Case { 0.025f, 0.0f, 0 }, Case { 0.02f, 0.0f, 0 } })
    {
        // The inverse of the track's mapping: 0.98 gives y = 81 + 190 * 0.02 = 84.8. The slot
        // changes at exactly one half, with 0.5 itself choosing B.
        const float y = 81.0f + 190.0f * (1.0f - c.releasedAt);
        press (50.0f, y);
        slider.mouseDrag (mouseAt (slider, { 50.0f, y }));
        release (50.0f, y);
        EXPECT_NEAR (morph(), c.value, 1e-6f) << c.releasedAt;
        EXPECT_EQ (chosen.back(), c.slot) << c.releasedAt;
    }
}

TEST_F (MorphSliderTest, ABarGlideAt120BpmTakesTwoSecondsEasedBySmoothstep)
{
    clickB();
    ASSERT_TRUE (slider.isGliding());
    EXPECT_DOUBLE_EQ (slider.glideLength(), 2.0);
    EXPECT_EQ (slider.getTimerInterval(), 1000 / 60);
    // Two ticks rather than one of 500 ms, because of the quarter-second limit. Half a second of
    // two is s = 0.25, and s * s * (3 - 2 * s) = 0.0625 * 2.5 = 0.15625.
    tick (250.0);
    tick (250.0);
    EXPECT_NEAR (morph(), 0.15625f, 1e-6f);
    // Seven ticks make 1.75 s, still short of the end; the eighth reaches 2.0 s, closes the
    // gesture and the undo step and stops the timer.
    for (int i = 0; i < 5; ++i)
        tick (250.0);
    EXPECT_TRUE (slider.isGliding());
    tick (250.0);
    EXPECT_FALSE (slider.isGliding());
    EXPECT_FLOAT_EQ (morph(), 1.0f);
    EXPECT_EQ (chosen, std::vector<int> { 1 });
    EXPECT_EQ (morphHost.begins, 1);
    EXPECT_EQ (morphHost.ends, 1);
    EXPECT_EQ (morphHost.changesOutsideGesture, 0);
    EXPECT_EQ (undoOpened, 1);
    EXPECT_EQ (undoClosed, 1);
    EXPECT_EQ (slider.getTimerInterval(), 0);
}

TEST_F (MorphSliderTest, APartialWayTakesItsShareAndTicksNeverJumpPastAQuarterSecond)
{
    plntest::setPlain (*processor, "morph", 0.25f);
    clickB();
    // Three quarters of the way are left, at 2 s for the whole: 0.75 * 2 = 1.5 s.
    EXPECT_DOUBLE_EQ (slider.glideLength(), 1.5);
    tick (10000.0); // a stalled message thread: only a quarter second counts
    EXPECT_TRUE (slider.isGliding());
    // The quarter second counted is a sixth of the glide. Smoothstep makes that about 0.074 of the
    // remaining way, so the fader stands near 0.306.
    const float s = 0.25f / 1.5f;
    EXPECT_NEAR (morph(), 0.25f + 0.75f * s * s * (3.0f - 2.0f * s), 1e-6f);
}

TEST_F (MorphSliderTest, ATenthOfASecondIsSixTicksAndTheShortestGlideIsFiftyMilliseconds)
{
    plntest::setPlain (*processor, "morphSync", 1.0f);
    plntest::setPlain (*processor, "morphSeconds", 0.1f);
    uitest::pumpMessages();
    clickB();
    EXPECT_NEAR (slider.glideLength(), 0.1, 1e-6);
    // Five ticks of 17 ms make 85 ms, the sixth 102 ms, just past the tenth of a second.
    for (int i = 0; i < 5; ++i)
        tick (17.0);
    EXPECT_TRUE (slider.isGliding());
    tick (17.0);
    EXPECT_FALSE (slider.isGliding());

    plntest::setPlain (*processor, "morphSync", 0.0f);
    plntest::setPlain (*processor, "morphBars", 0.0f); // a quarter bar
    uitest::pumpMessages();
    // A quarter of a 0.12 s bar would be 0.03 s for the full way from B to A, so the lower limit
    // of 0.05 s applies.
    slider.secondsPerBar = [] { return 0.12; };
    clickA();
    EXPECT_NEAR (slider.glideLength(), 0.05, 1e-9);
}

TEST_F (MorphSliderTest, ASecondClickOnTheTargetFinishesAtOnce)
{
    clickB();
    tick (100.0);
    clickB();
    EXPECT_FALSE (slider.isGliding());
    EXPECT_FLOAT_EQ (morph(), 1.0f);
    EXPECT_EQ (undoOpened, 1);
    EXPECT_EQ (undoClosed, 1);
    EXPECT_EQ (morphHost.begins, 1);
    EXPECT_EQ (morphHost.ends, 1);
}

TEST_F (MorphSliderTest, AClickOnTheOtherCapRedirectsWithinTheSameStep)
{
    plntest::setPlain (*processor, "morph", 1.0f);
    clickA();
    // Only 250 ms of this count, an eighth of the glide, so the fader has come down to about
    // 0.957.
    tick (500.0);
    const float reached = morph();
    ASSERT_LT (reached, 1.0f);
    clickB();
    EXPECT_TRUE (slider.isGliding());
    EXPECT_FLOAT_EQ (slider.glideTarget(), 1.0f);
    // The new glide is timed from where the fader stands: about 0.043 of the way at 2 s for the
    // whole, roughly 0.086 s. The host gesture and the undo step carry on across the change of
    // direction.
    EXPECT_NEAR (slider.glideLength(), (1.0 - reached) * 2.0, 1e-6);
    for (int i = 0; i < 10; ++i)
        tick (250.0);
    EXPECT_FLOAT_EQ (morph(), 1.0f);
    EXPECT_EQ (morphHost.begins, 1);
    EXPECT_EQ (morphHost.ends, 1);
    EXPECT_EQ (undoOpened, 1);
    EXPECT_EQ (undoClosed, 1);
}

TEST_F (MorphSliderTest, AClickOnTheEndWhereTheFaderStandsConfirmsThatSound)
{
    clickA();
    EXPECT_FALSE (slider.isGliding());
    EXPECT_EQ (chosen, std::vector<int> { 0 });

    // A glide to B has just begun and not moved: a click on A abandons it and confirms A.
    clickB();
    clickA();
    EXPECT_FALSE (slider.isGliding());
    EXPECT_FLOAT_EQ (morph(), 0.0f);
    EXPECT_EQ (chosen.back(), 0);
    EXPECT_EQ (morphHost.begins, 1);
    EXPECT_EQ (morphHost.ends, 1);
    // Nothing moved, so there is nothing to undo and no step is opened, although the host did see
    // one gesture begin and end.
    EXPECT_EQ (undoOpened, 0);
    EXPECT_EQ (undoClosed, 0);
}

TEST_F (MorphSliderTest, WithAutoOnTheCapsPinAndUnpin)
{
    setAuto (true);
    EXPECT_EQ (slider.getTimerInterval(), 1000 / 30);
    clickA();
    EXPECT_EQ (pins, std::vector<int> { 0 });
    EXPECT_EQ (chosen, std::vector<int> { 0 });
    clickA();
    EXPECT_EQ (unpins, 1);
    clickB();
    EXPECT_EQ (pins, (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (slider.isGliding());
}

TEST_F (MorphSliderTest, TheAutoKeyFreeRunsAWaitingAutomationThenStopsItWhereItWasHeard)
{
    setAuto (true);
    state = 2;
    clickAuto();
    EXPECT_EQ (freeRuns, 1);
    EXPECT_TRUE (autoOn());

    state = 1;
    // Stopping auto leaves the fader at the heard position, with the same snapping near the ends
    // as a released drag: 0.025 becomes 0, while 0.035 stays.
    for (auto [shown, expected] : { std::pair { 0.02f, 0.0f }, { 0.025f, 0.0f }, { 0.035f, 0.035f }, { 0.6f, 0.6f },
                                    { 0.965f, 0.965f }, { 0.975f, 1.0f } })
    {
        setAuto (true);
        heard = shown;
        clickAuto();
        EXPECT_FALSE (autoOn());
        EXPECT_NEAR (morph(), expected, 1e-6f);
        EXPECT_EQ (chosen.back(), expected >= 0.5f ? 1 : 0);
        EXPECT_EQ (slider.getTimerInterval(), 0);
    }
}

TEST_F (MorphSliderTest, TheAutoKeySwitchesAutoOnAndStopsAGlide)
{
    clickB();
    tick (100.0);
    clickAuto();
    EXPECT_TRUE (autoOn());
    EXPECT_FALSE (slider.isGliding());
    EXPECT_EQ (undoClosed, 1);
    // The timer keeps running but changes its pace, from 60 calls a second for a glide to 30 for
    // auto.
    EXPECT_EQ (slider.getTimerInterval(), 1000 / 30);
}

TEST_F (MorphSliderTest, TheHostSwitchingAutoOnStopsAGlideWhereItStands)
{
    clickB();
    tick (100.0);
    const float reached = morph();
    // The change comes through the parameter, not a click, and must still close the host gesture
    // and the undo step without moving the fader any further.
    setAuto (true);
    EXPECT_FALSE (slider.isGliding());
    EXPECT_FLOAT_EQ (morph(), reached);
    EXPECT_EQ (undoOpened, 1);
    EXPECT_EQ (undoClosed, 1);
    EXPECT_EQ (morphHost.ends, 1);
    EXPECT_EQ (slider.getTimerInterval(), 1000 / 30);
}

TEST_F (MorphSliderTest, SecondaryClicksOpenMenusAndNeverMoveTheFader)
{
    press (50.0f, 100.0f, right);
    release (50.0f, 100.0f, right);
    release (130.0f, 270.0f, right);
    release (130.0f, 205.0f, right);
    // Ctrl with the left button counts as a secondary click too. With the track and cap A this
    // makes three slot menus; the auto key has a menu of its own.
    release (130.0f, 78.0f, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (slotMenus, 3);
    EXPECT_EQ (autoMenus, 1);
    EXPECT_FLOAT_EQ (morph(), 0.0f);
    EXPECT_EQ (morphHost.begins, 0);
}

TEST_F (MorphSliderTest, AWaitingAutoKeyBlinksEvery450Milliseconds)
{
    setAuto (true);
    state = 2;
    ms = 900.0; // 900 / 450 = 2: lit
    slider.timerCallback();
    EXPECT_EQ (cskl::test::snapshot (slider).getPixelAt (110, 205), desk::ink);
    ms = 1350.0; // 3: dark outline on the light key
    slider.timerCallback();
    EXPECT_EQ (cskl::test::snapshot (slider).getPixelAt (110, 205), desk::cap);
    // The clock still stands in the dark half of the blink and no timer call follows, so painting
    // itself has to ask for the state: a running auto is lit whatever the time.
    state = 1;
    EXPECT_EQ (cskl::test::snapshot (slider).getPixelAt (110, 205), desk::ink);
}

TEST_F (MorphSliderTest, ASliderClosedMidGlideClosesItsGestureAndStep)
{
    {
        // A second slider on the same parameter, in a scope of its own, so that its destructor
        // runs before the counts are checked. Only that destructor can close the gesture and step
        // still open here.
        MorphSlider doomed { *theme, processor->tree };
        doomed.setBounds (0, 0, 160, 293);
        doomed.onGesture = [this] (bool open) { ++(open ? undoOpened : undoClosed); };
        doomed.clock = [this] { return ms; };
        doomed.mouseUp (mouseAt (doomed, { 130.0f, 78.0f }));
        ms += 100.0;
        doomed.timerCallback();
    }
    EXPECT_EQ (morphHost.begins, 1);
    EXPECT_EQ (morphHost.ends, 1);
    EXPECT_EQ (undoOpened, 1);
    EXPECT_EQ (undoClosed, 1);
}

TEST_F (MorphSliderTest, TheGlideKnobFollowsTheUnit)
{
    auto visibleKnobs = [&]
    {
        juce::StringArray titles;
        // The two knobs are told apart by their range: the one for seconds reaches beyond 20.
        // Listing the visible ones also catches both showing at once, or neither.
        for (auto* child : slider.getChildren())
            if (child->isVisible() && dynamic_cast<pln::ui::Knob*> (child) != nullptr)
                titles.add (dynamic_cast<pln::ui::Knob*> (child)->getRange().getEnd() > 20.0 ? "seconds" : "bars");
        return titles;
    };
    EXPECT_EQ (visibleKnobs(), juce::StringArray ("bars"));
    plntest::setPlain (*processor, "morphSync", 1.0f);
    uitest::pumpMessages();
    EXPECT_EQ (visibleKnobs(), juce::StringArray ("seconds"));
}

} // namespace
