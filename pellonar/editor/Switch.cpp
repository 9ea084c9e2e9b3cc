/*
 * Shows the options of one parameter side by side and sets the parameter when one is clicked. cell
 * is the single source of the layout: painting and hit testing both go through it, so they cannot
 * drift apart. A click only writes the parameter; the selected option is looked up afresh at each
 * paint through setIndex. Changes from elsewhere arrive through the listener and lead to a repaint
 * on the message thread.
 */
#include "pellonar/editor/Switch.h"

#include "common/ShownParameterValue.h"
#include "pellonar/editor/SwitchIcons.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
// A caps-look option's share of the width: icons count as five characters, words get three more.
int weightOf (const juce::String& option)
{
    return option.startsWithChar ('@') ? 5 : option.length() + 3;
}
} // namespace

Switch::Switch (const Riso& riso, juce::RangedAudioParameter& p, const juce::StringArray& texts)
    : theme (riso), parameter (p), options (texts)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The "@" is only a marker for icons, so "@low" and "@band" give the title "low / band".
    setTitle (options.joinIntoString (" / ").removeCharacters ("@"));
    parameter.addListener (this);
}

Switch::~Switch()
{
    // The listener goes first: a parameter change arriving after the cancel could otherwise queue
    // another update for a dying object.
    parameter.removeListener (this);
    cancelPendingUpdate();
}

juce::Rectangle<float> Switch::cell (int i) const
{
    const auto n = options.size();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    if (n == 0)
        return {};
    if (isSegmented())
    {
        const float w = width / (float) n;
        return { (float) i * w, 0.0f, w, height };
    }

    int total = 0;
    int before = 0;
    for (int k = 0; k < n; ++k)
    {
        total += weightOf (options[k]);
        if (k < i)
            before += weightOf (options[k]);
    }
    // What remains after the 4-pixel gaps is shared out by weight. "On" and "Off" weigh 5 and 6,
    // so at a width of 114 a unit is (114 - 4) / 11 = 10 and the caps span 0 to 50 and 54 to 114.
    const float unit = (width - 4.0f * (float) (n - 1)) / (float) total;
    return { 4.0f * (float) i + unit * (float) before, 0.0f, unit * (float) weightOf (options[i]), height };
}

// Only right edges are compared, so the gap after a cap belongs to the next option, and positions
// beyond either end give the first or last one. The result is -1 only when there are no options.
int Switch::optionAt (float x) const
{
    if (options.isEmpty())
        return -1;
    for (int i = 0; i < options.size(); ++i)
    {
        const auto c = cell (i);
        if (x < c.getX() + c.getWidth())
            return i;
    }
    return options.size() - 1;
}

// The option to show as selected. heardIndex, when set, takes precedence over the parameter, so
// the display can differ from the stored choice. The upper limit is applied first so that an empty
// list still yields 0 and not -1.
int Switch::setIndex() const
{
    int s = heardIndex ? heardIndex() : juce::roundToInt (cskl::shownPlainValue (parameter));
    s = std::min (s, options.size() - 1);
    return std::max (s, 0);
}

void Switch::mouseMove (const juce::MouseEvent& e)
{
    hover = optionAt (e.position.x);
    repaint();
}

void Switch::mouseEnter (const juce::MouseEvent& e)
{
    hover = optionAt (e.position.x);
    repaint();
}

void Switch::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void Switch::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the switch or after a drag chooses nothing, which lets the user back out
    // of a press.
    const auto at = e.getPosition();
    if (at.x < 0 || at.y < 0 || at.x >= getWidth() || at.y >= getHeight() || e.mouseWasDraggedSinceMouseDown())
        return;

    int i = optionAt (e.position.x);
    if (i < 0)
        return;
    // A two-option switch flips: a click on the option its parameter holds picks the other one.
    if (options.size() == 2)
    {
        // Read from the parameter and not from setIndex, since heardIndex may show something else.
        const int current = juce::roundToInt (cskl::shownPlainValue (parameter)) > 0 ? 1 : 0;
        if (i == current)
            i = 1 - i;
    }

    // The option's index is used as the parameter's plain value, so the options must follow its
    // choices in order from 0. The gesture calls let the host record the click as one edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) i));
    parameter.endChangeGesture();
    repaint();
}

void Switch::parameterValueChanged (int, float)
{
    // JUCE may call this on the audio thread, where repaint is not allowed. The async update moves
    // it to the message thread and merges several quick changes into one.
    triggerAsyncUpdate();
}

void Switch::parameterGestureChanged (int, bool) {}

void Switch::handleAsyncUpdate()
{
    repaint();
}

void Switch::paint (juce::Graphics& g)
{
    const int set = setIndex();
    const int hot = isMouseOver() ? hover : -1;
    if (isSegmented())
        paintSegments (g, set, hot);
    else
        paintCaps (g, set, hot);
}

void Switch::paintCaps (juce::Graphics& g, int set, int hot)
{
    g.setFont (Riso::sized (theme.medium, 10.5f, 0.08f));
    for (int i = 0; i < options.size(); ++i)
    {
        const auto c = cell (i);
        drawCap (g, c, i == set, i == hot);
        g.setColour (i == set ? desk::cap : desk::ink);
        // The text moves with the cap, half a pixel down when selected and half a pixel up
        // otherwise.
        drawSpaced (g, options[i].toUpperCase(), c.translated (0.0f, i == set ? 0.5f : -0.5f));
    }
}

void Switch::paintSegments (juce::Graphics& g, int set, int hot)
{
    constexpr float corner = 5.0f;
    const float a = alive ? alive() : 1.0f;
    // A NaN counts as 0 here, and below it fails the comparison with 0.02, so it also gives faint
    // labels.
    const float level = std::isnan (a) ? 0.0f : juce::jlimit (0.0f, 1.0f, a);
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // The height leaves 1.5 pixels under the face for the shadow: at 24 pixels the face ends at 22
    // and the shadow at 23.5.
    const juce::Rectangle<float> face { 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (std::max (h - 1.0f, 0.0f) - 1.5f, 0.0f) };

    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (face.translated (0.0f, 1.5f), corner);
    g.setColour (desk::cap);
    g.fillRoundedRectangle (face, corner);

    {
        // The cells are plain rectangles, so the clip is what rounds the outer ones. It ends
        // before the outline is drawn, which would otherwise lose its outer half.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (face, corner);
        g.reduceClipRegion (rounded);

        g.setColour (juce::Colour (0xFF9BA297).interpolatedWith (desk::ink, level));
        g.fillRect (cell (set));
        if (hot >= 0 && hot != set)
        {
            g.setColour (desk::ink.withAlpha ((juce::uint8) 0x12));
            g.fillRect (cell (hot));
        }
        g.setColour (desk::edge);
        for (int i = 1; i < options.size(); ++i)
            g.fillRect (juce::Rectangle<float> (cell (i).getX() - 0.5f, 0.5f, 1.0f, face.getHeight()));
    }
    g.setColour (desk::edge);
    g.drawRoundedRectangle (face, corner, 1.0f);

    g.setFont (Riso::sized (theme.medium, 10.5f, 0.0f));
    for (int i = 0; i < options.size(); ++i)
    {
        g.setColour (i == set ? desk::cap : (a > 0.02f ? desk::ink : desk::faint));
        if (options[i].startsWithChar ('@'))
            icon (g, options[i], cell (i));
        else
            g.drawText (options[i].toLowerCase(), cell (i), juce::Justification::centred, false);
    }
}

void Switch::icon (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> c) const
{
    // Centres the 18 x 10 icon box on the face, whose middle lies 0.75 pixels above the cell's
    // because of the shadow strip.
    drawSwitchIcon (g, name, { c.getX() + (c.getWidth() - 18.0f) / 2.0f, c.getY() - 0.75f + (c.getHeight() - 10.0f) / 2.0f });
}
} // namespace pln::ui
