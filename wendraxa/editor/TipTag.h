#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tip ids: a component carries the id of its tip card in its `wndTip` property.
namespace wnd::tips
{
// Sets the component's tip id, replacing any earlier one.
void tag(juce::Component& component, const juce::String& id);

// The component's own tip id, empty when it has none.
juce::String tagOf(const juce::Component& component);
} // namespace wnd::tips
