/*
 * Stores a tip id among a component's own properties and reads it back, both through one shared
 * key.
 */
#include "wendraxa/editor/TipTag.h"

namespace wnd::tips
{
namespace
{
const juce::Identifier& tipProperty()
{
    static const juce::Identifier name("wndTip");
    return name;
}
} // namespace

void tag(juce::Component& component, const juce::String& id)
{
    component.getProperties().set(tipProperty(), id);
}

juce::String tagOf(const juce::Component& component)
{
    return component.getProperties()[tipProperty()].toString();
}
} // namespace wnd::tips
