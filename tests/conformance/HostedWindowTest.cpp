// The window open while a host sends values that are not numbers or are infinite: before the
// window opens and while it is open, as host automation sends them. The window shows what the
// product plays, so its controls settle, and it stays open and painted. A control given NaN spins
// (a slider never equals NaN, so every update posts the next), which keeps the host's message
// thread inside one dispatch for ever: a watch ends the run then (HangWatch). A view that turns
// NaN into a position crashes the run as it paints.
#include "conformance/HangWatch.h"
#include "conformance/HostThreadWork.h"
#include "conformance/HostedBundles.h"
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include "support/ExpectedAssertions.h"
#include "support/UiTest.h"

#include <cmath>
#include <limits>

namespace cskl::conformance
{
namespace
{
using HostedWindow = SubjectTest;

constexpr int hangSeconds = 30;

struct BrokenValue
{
    float value;
    const char* name;
};

const BrokenValue brokenValues[] = { { std::numeric_limits<float>::quiet_NaN(), "NaN" },
                                     { std::numeric_limits<float>::infinity(), "+inf" },
                                     { -std::numeric_limits<float>::infinity(), "-inf" } };

// The host's window for the plug-in, on the desktop as a host shows it, so the plug-in's view is
// attached and paints.
class ShownWindow
{
public:
    explicit ShownWindow (juce::AudioProcessor& processor)
    {
        ignoreXErrors();
        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    ~ShownWindow()
    {
        if (editor != nullptr)
            editor->processor.editorBeingDeleted (editor.get());
    }

    juce::AudioProcessorEditor* get() const { return editor.get(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The name of a step in the watch's report.
juce::String sending (const BrokenValue& broken, const juce::AudioProcessorParameter& parameter, const char* when)
{
    return juce::String ("sending ") + broken.name + " to \"" + parameter.getName (64) + "\" " + when;
}

TEST_P (HostedWindow, BrokenParameterValuesLeaveTheWindowSettledAndPainted)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "no display for the plug-in's window";

    RunningProcessor hosted (subject());
    ASSERT_TRUE (hosted.loaded());
    if (! hosted->hasEditor())
        GTEST_SKIP() << "the plug-in has no window";

    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* parameter : hosted.parameters())
        if (parameter != nullptr)
            parameters.push_back (parameter);
    ASSERT_FALSE (parameters.empty()) << "no golden identity";

    // The host's own range check meets the values sent on purpose (the plug-in's are let through
    // for checks named after broken parameter values).
    const cskl::test::ExpectedAssertions rangeChecks { cskl::test::normalisedValueChecks() };
    HangWatch watch (hangSeconds);

    // Before the window opens: every parameter NaN, and the window opens on those values.
    watch.doing ("sending NaN to every parameter before the window opens");
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (brokenValues[0].value);
    hosted.tick();
    pumpMessages (30);

    watch.doing ("opening the window on NaN everywhere");
    ShownWindow window (*hosted);
    ASSERT_NE (window.get(), nullptr);
    pumpMessages (300);

    // While it is open: each parameter in turn, each broken value as automation sends it; the
    // wrappers pass it on with the next block. The host then asks for the text of the value it
    // holds, as a host's automation lane does: the VST3 controller makes it from the broken value
    // (what the text is, is checked in process: ParameterTest), which must reach no conversion.
    for (auto* parameter : parameters)
    {
        for (const auto& broken : brokenValues)
        {
            watch.doing (sending (broken, *parameter, "while the window is open"));
            parameter->setValueNotifyingHost (broken.value);
            hosted.tick();
            pumpMessages (5);
            EXPECT_FALSE (parameter->getText (broken.value, 128).isEmpty()) << parameter->getName (64);
            (void) parameter->getCurrentValueAsText();
        }
    }

    watch.doing ("running the message loop with the window open after the broken values");
    pumpMessages (300);
    EXPECT_TRUE (window.get()->isShowing());
    EXPECT_EQ (hosted->getActiveEditor(), window.get());

    // The window still follows the host: a good value on every parameter paints as usual.
    watch.doing ("sending the defaults after the broken values");
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    hosted.tick();
    pumpMessages (100);

    watch.doing ("painting the host's window");
    const auto image = window.get()->createComponentSnapshot (window.get()->getLocalBounds());
    EXPECT_FALSE (image.isNull());
    EXPECT_TRUE (window.get()->isShowing());
    watch.doing ("closing the window");
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedWindow, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
