#pragma once

// Shared by the page and triple knob tests: a Trevassa processor with every parameter at its
// default, and the check that no two controls of a component lie on top of each other.
#include "trevassa/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = state().getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    void set (const juce::String& id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    float value (const juce::String& id) { return state().getRawParameterValue (id)->load(); }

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

} // namespace pagetest
