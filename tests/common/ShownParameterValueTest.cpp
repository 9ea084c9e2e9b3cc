// What a window shows of a parameter a host left NaN or infinite: the value the product plays,
// read directly and through the attachments every window control goes through.
#include "common/FiniteTextParameters.h"
#include "common/ShownControlAttachments.h"
#include "common/ShownParameterValue.h"
#include "support/ExpectedAssertions.h"
#include "support/ProcessorShell.h"
#include "support/UiTest.h"

#include "EveryParameterKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using cskl::test::inf;
using cskl::test::nan;

class ShownParameterValueTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& gain() { return *tree.getParameter ("gain"); }
    juce::RangedAudioParameter& hold() { return *tree.getParameter ("hold"); }
    void setPlain (juce::RangedAudioParameter& p, float plain) { p.setValueNotifyingHost (p.convertTo0to1 (plain)); }

    // The framework's range check meets the values sent on purpose, as a broken host sends them.
    cskl::test::ExpectedAssertions sentOnPurpose { { "juce_NormalisableRange.h:253" } };
    cskl::test::ProcessorShell processor;
    juce::AudioProcessorValueTreeState tree { processor, nullptr, "Shell", cskl::test::everyParameterKind() };
};

// Each step: what the host sends (normalised), then what the window shows in the parameter's units.
struct Step
{
    float sent;
    float shown;
};

TEST_F (ShownParameterValueTest, NaNShowsTheLastValueSetAndAnInfinityTheEndItIsClampedTo)
{
    // -6 dB is the default; 0.875 of the range is 3 dB.
    const Step steps[] = { { nan, -6.0f }, { 0.875f, 3.0f }, { nan, 3.0f }, { inf, 12.0f },
                           { nan, 12.0f }, { -inf, -60.0f }, { nan, -60.0f }, { 1.5f, 12.0f }, { nan, 12.0f } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.sent);
        gain().setValueNotifyingHost (step.sent);
        EXPECT_FLOAT_EQ (cskl::shownPlainValue (gain()), step.shown);
        EXPECT_FLOAT_EQ (cskl::shownPlainValue (tree, "gain"), step.shown);
        // The parameter's own text says the same.
        EXPECT_EQ (gain().getCurrentValueAsText(), gain().getText (gain().convertTo0to1 (step.shown), 0));
    }
}

TEST_F (ShownParameterValueTest, ASwitchShowsItsLastStateForNaNAndEitherEndForAnInfinity)
{
    const Step steps[] = { { nan, 0.0f }, { 1.0f, 1.0f }, { nan, 1.0f }, { -inf, 0.0f }, { nan, 0.0f }, { inf, 1.0f } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.sent);
        hold().setValueNotifyingHost (step.sent);
        EXPECT_EQ (cskl::shownValue (hold()), step.shown);
    }
}

// A slider given NaN never settles (it never equals it, so each update posts the next); bound
// through here it shows the last finite value, as do a button and any other control.
TEST_F (ShownParameterValueTest, ControlsShowWhatThePlayedValueIsAndTheHostKeepsItsValue)
{
    juce::Slider slider;
    juce::ToggleButton button;
    float heard = 0.0f;
    const cskl::SliderAttachment sliderAttachment (tree, "gain", slider);
    const cskl::ButtonAttachment buttonAttachment (tree, "hold", button);
    const cskl::ShownParameterAttachment other (gain(), [&heard] (float value) { heard = value; });

    setPlain (gain(), 3.0f);
    hold().setValueNotifyingHost (1.0f);
    gain().setValueNotifyingHost (nan);
    hold().setValueNotifyingHost (nan);
    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_EQ (heard, 3.0f);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_FLOAT_EQ (gain().convertFrom0to1 (gain().getValue()), 3.0f); // the parameter holds the value played
    uitest::pumpFor (20);
    EXPECT_EQ (slider.getValue(), 3.0);

    gain().setValueNotifyingHost (inf);
    hold().setValueNotifyingHost (-inf);
    EXPECT_EQ (slider.getValue(), 12.0);
    EXPECT_FALSE (button.getToggleState());
}

// Automation arrives on the audio thread; the control hears of it on the message thread.
TEST_F (ShownParameterValueTest, ANaNFromAnotherThreadReachesTheControlAsTheLastFiniteValue)
{
    juce::Slider slider;
    const cskl::SliderAttachment attachment (tree, "gain", slider);
    setPlain (gain(), -12.0f);
    std::thread host ([this] { gain().setValueNotifyingHost (nan); });
    host.join();
    uitest::pumpFor (50);
    EXPECT_EQ (slider.getValue(), -12.0);

    // Dragged by the user, the control writes its own finite value.
    slider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (gain().convertFrom0to1 (gain().getValue()), 0.0f);
}
} // namespace
