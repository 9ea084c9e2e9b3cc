/*
 * Draws the preset strip and turns a released click into a command. One rule on the x position
 * decides both which plate lights up under the mouse and what a click does. Changes to the state
 * tree reach the screen through an asynchronous update, which folds several changes into one
 * repaint; painting then asks the presets afresh for the name and its group.
 */
#include "pellonar/editor/PresetStrip.h"

#include "pellonar/editor/Chevron.h"

namespace pln::ui
{
using namespace pln::theme;

PresetStrip::PresetStrip (const Riso& riso, pln::Presets& p, juce::ValueTree tree) : theme (riso), presets (p), state (tree)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Preset");
    state.addListener (this);
}

PresetStrip::~PresetStrip()
{
    // The listener goes first, so that no further tree change can queue an update once the pending
    // one is cancelled.
    state.removeListener (this);
    cancelPendingUpdate();
}

int PresetStrip::zoneAt (int x) const
{
    // The borders fall in the gaps between the plates: at a width of 200, x 29 is previous, 30 to
    // 170 the name and 171 next.
    return x < 30 ? 0 : (x > getWidth() - 30 ? 2 : 1);
}

void PresetStrip::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneAt (e.x);
    if (zone != hover)
    {
        hover = zone;
        repaint();
    }
}

void PresetStrip::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void PresetStrip::mouseUp (const juce::MouseEvent& e)
{
    // The release still arrives here when the mouse was dragged off the strip, so letting go
    // outside cancels the click.
    if (e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight())
        return;
    const int zone = zoneAt (e.x);
    if (zone == 1)
    {
        if (onOpen)
            onOpen();
        return;
    }
    const int direction = zone == 0 ? -1 : 1;
    if (onStep)
        onStep (direction);
    else
        presets.step (direction);
}

void PresetStrip::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    triggerAsyncUpdate();
}

void PresetStrip::valueTreeRedirected (juce::ValueTree&)
{
    triggerAsyncUpdate();
}

void PresetStrip::handleAsyncUpdate()
{
    repaint();
}

juce::String PresetStrip::groupOf (const juce::String& name) const
{
    if (presets.isUserPreset (name))
        return {};
    juce::String group;
    // The walk ends at the first empty factory name and goes on past a match, so among equal names
    // the last one's group counts.
    for (int i = 0;; ++i)
    {
        const auto factory = presets.getFactoryName (i);
        if (factory.isEmpty())
            break;
        if (factory == name)
            group = presets.getFactoryGroup (i);
    }
    return group;
}

void PresetStrip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float nameW = std::max (std::max (w - 32.0f, 0.0f) - 32.0f, 0.0f);

    auto plate = [&] (juce::Rectangle<float> area, int zone)
    {
        area = { area.getX(), area.getY(), std::max (area.getWidth(), 0.0f), std::max (area.getHeight(), 0.0f) };
        g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (area.translated (0.0f, 1.5f), 5.0f);
        g.setColour (hover == zone ? juce::Colour (0xFFFFFFFF) : desk::cap);
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (hover == zone ? desk::ink3 : desk::edge);
        g.drawRoundedRectangle (area, 5.0f, 1.0f);
    };
    plate ({ 0.5f, 0.5f, 27.0f, h - 2.5f }, 0);
    plate ({ 32.5f, 0.5f, nameW - 1.0f, h - 2.5f }, 1);
    plate ({ w - 27.5f, 0.5f, 27.0f, h - 2.5f }, 2);

    chevron (g, { 0.0f, -0.5f, 28.0f, h }, 0, desk::ink);
    chevron (g, { w - 28.0f, -0.5f, 28.0f, h }, 1, desk::ink);
    // At a strip width of 300, nameW is 236, t 214 and d 14: the menu chevron starts at 243 and
    // the text gets 200 pixels from 43.
    const float t = std::max (nameW - 22.0f, 0.0f);
    const float d = std::min (t, 14.0f);
    chevron (g, { 43.0f + t - d, -0.5f, d, h }, 2, desk::ink);

    const auto name = presets.getCurrentName();
    const auto group = groupOf (name);
    const auto font = Riso::sized (theme.book, 14.0f, 0.0f);
    g.setFont (font);
    float left = 43.0f;
    float width = t - d;
    if (group.isNotEmpty())
    {
        const auto prefix = group + " " + juce::String::charToString ((juce::juce_wchar) 0x00B7) + " ";
        const float pw = font.getStringWidthFloat (prefix);
        // The group is dropped unless it takes less than half of the text width, which leaves the
        // larger part to the name.
        if (width / 2.0f > pw)
        {
            const float used = std::min (width, pw);
            g.setColour (desk::ink3);
            g.drawText (prefix, juce::Rectangle<float> (43.0f, -0.5f, used, h), juce::Justification::centredLeft, false);
            left += used;
            width -= used;
        }
    }
    g.setColour (desk::ink);
    g.drawFittedText (name, juce::Rectangle<float> (left, 0.0f, width, h).toNearestInt(), juce::Justification::centredLeft, 1,
                      0.8f);
}
} // namespace pln::ui
