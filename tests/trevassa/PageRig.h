#pragma once

// Shared by the page and triple knob tests: a Trevassa processor with every parameter at its
// default, and the checks every page test makes: bounds against a table, no two controls of a
// component on top of each other, a button toggling its parameter in one gesture, and the
// pictures of a painted page.
#include "WidgetTestSupport.h"

#include "support/ParameterValues.h"
#include "support/Snapshot.h"
#include "trevassa/PluginProcessor.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

namespace pagetest
{

// A new instance starts on the first factory preset; the pages are checked against the defaults.
struct DefaultProcessor
{
    DefaultProcessor()
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    juce::AudioProcessorValueTreeState& state() { return processor.getParameterTree(); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return cskl::test::parameterOf (processor, id); }
    void set (const juce::String& id, float realValue) { cskl::test::setRealValue (processor, id, realValue); }
    float value (const juce::String& id) { return cskl::test::rawValueOf (processor, id); }

    TrevassaProcessor processor;
};

// Each pair of visible children whose bounds share any pixel, described with both bounds.
inline std::vector<juce::String> overlappingChildren (const juce::Component& parent)
{
    std::vector<juce::String> overlaps;
    const int n = parent.getNumChildComponents();

    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            const auto* a = parent.getChildComponent (i);
            const auto* b = parent.getChildComponent (j);
            if (a->isVisible() && b->isVisible() && a->getBounds().intersects (b->getBounds()))
                overlaps.push_back ("child " + juce::String (i) + " " + a->getBounds().toString() + " overlaps child "
                                    + juce::String (j) + " " + b->getBounds().toString());
        }

    return overlaps;
}

// One row of a layout table: where a control must sit inside its parent.
struct Bounds
{
    const char* what;
    juce::Component* component;
    juce::Rectangle<int> expected;
};

inline void expectBounds (const std::vector<Bounds>& table)
{
    for (const auto& row : table)
        EXPECT_EQ (row.component->getBounds(), row.expected) << row.what;
}

// One failure for each pair of overlapping children, in each of the parents.
inline void expectNoOverlaps (std::initializer_list<juce::Component*> parents)
{
    for (auto* parent : parents)
        for (const auto& overlap : overlappingChildren (*parent))
            ADD_FAILURE() << overlap;
}

// A click on the button switches its parameter on, inside exactly one gesture as a host sees it.
inline void expectClickSwitchesOnInOneGesture (DefaultProcessor& defaults, juce::Button& button, const char* id)
{
    widgettest::HostView view (defaults.parameter (id));
    button.triggerClick();
    widgettest::pumpMessages();
    EXPECT_FLOAT_EQ (defaults.value (id), 1.0f) << id;
    EXPECT_EQ (view.begins, 1) << id;
    EXPECT_EQ (view.changesOutsideGesture, 0) << id;
}

// A page painted in the Trevassa look while the rig lives; saves its picture at 100 % and 200 %
// as <name>.png and <name>_200.png and keeps the 100 % one to look at.
struct PaintedPage
{
    PaintedPage (juce::Component& pageToPaint, const juce::String& name) : page (pageToPaint)
    {
        page.setLookAndFeel (&look);
        image = cskl::test::snapshot (page);
        EXPECT_TRUE (cskl::test::savePng (image, name).existsAsFile());
        EXPECT_TRUE (cskl::test::savePng (cskl::test::snapshot (page, 2.0f), name + "_200").existsAsFile());
    }

    ~PaintedPage() { page.setLookAndFeel (nullptr); }

    PaintedPage (const PaintedPage&) = delete;
    PaintedPage& operator= (const PaintedPage&) = delete;

    juce::Component& page;
    TrevassaLookAndFeel look;
    juce::Image image;
};

} // namespace pagetest
