/*
 * Shows the engine's heat as a needle that eases towards it and a number that follows at once. A
 * 30 Hz timer, running while the component is visible, calls update, which repaints only if the
 * result would look different from the last one requested. Paint then draws from needle and shown
 * alone, so they must be brought up to date first.
 */
#include "pellonar/editor/HeatMeter.h"

#include "pellonar/editor/DialGeometry.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
float angleOf (float v)
{
    return std::min (v, 1.02f) * 1.9547689f - 0.97738445f;
}
} // namespace

HeatMeter::HeatMeter (const Riso& riso, PellonarProcessor& p) : theme (riso), processor (p)
{
    setTitle ("Heat");
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

HeatMeter::~HeatMeter()
{
    stopTimer();
}

void HeatMeter::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void HeatMeter::timerCallback()
{
    update();
}

bool HeatMeter::update()
{
    const float x = processor.engine.readout.heat.load (std::memory_order_relaxed);
    // Covers about 31 % of the remaining distance per tick: a jump from 0 to 1 reads 0.31, 0.52,
    // 0.67. The snap below ends the approach, so the needle does come to rest exactly on the
    // value.
    needle += (x - needle) * 0.30952144f;
    if (std::abs (needle - x) < 0.0005f)
        needle = x;
    shown = x;

    // Compares with what was last painted, not with the last tick, so slow drift adds up until it
    // shows. The tests at zero and 0.7 catch changes the rounding hides: 0.699 and 0.7 both round
    // to 70, but the colour differs. The painted values start at -1, so the first tick repaints
    // even at zero heat.
    const bool changed = std::abs (needle - paintedNeedle) > 0.0015f
                         || std::nearbyint (100.0f * shown) != std::nearbyint (100.0f * paintedShown)
                         || (needle == 0.0f) != (paintedNeedle == 0.0f) || (shown == 0.0f) != (paintedShown == 0.0f)
                         || (shown >= 0.7f) != (paintedShown >= 0.7f);
    if (! changed)
        return false;
    paintedNeedle = needle;
    paintedShown = shown;
    repaint();
    return true;
}

juce::String HeatMeter::valueText() const
{
    return juce::String (shown < 0.004f ? 0.0f : shown, 2);
}

void HeatMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Leaves 44 pixels of height for the figures and the pivot, and stops growing at 60.
    const float r = std::min (h - 44.0f, 60.0f);
    const juce::Point<float> pivot { w / 2.0f, h - 17.0f };

    g.setColour (desk::housing);
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 13.0f);
    g.setColour (desk::dial);
    g.fillRoundedRectangle ({ 8.0f, 8.0f, std::max (w - 16.0f, 0.0f), std::max (h - 16.0f, 0.0f) }, 6.0f);

    // Angles are clockwise from twelve o'clock, as addCentredArc takes them. The limits used below
    // are angleOf at 0, 0.35, 0.7 and 1, so a change to its scale must be carried over to them.
    auto arc = [&] (float radius, float from, float to, juce::Colour colour, float width)
    {
        juce::Path p;
        p.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    arc (r - 2.0f, -0.29321533f, 0.39095375f, juce::Colour (0xFFC2892A), 4.0f);
    arc (r - 2.0f, 0.39095375f, 0.97738445f, desk::red, 4.0f);
    arc (r - 6.0f, -0.97738445f, 0.97738445f, desk::ink, 1.0f);

    for (int i = 0; i <= 10; ++i)
    {
        const float v = (float) i / 10.0f;
        const bool major = i == 0 || i == 7 || i == 10;
        // The tick at 0.7 itself stays in ink; red starts with the next one.
        g.setColour (v > 0.7f ? desk::red : desk::ink);
        g.drawLine ({ onDial (pivot, angleOf (v), r - 6.0f), onDial (pivot, angleOf (v), major ? r : r - 3.5f) }, major ? 1.4f : 1.0f);
    }
    g.setColour (desk::ink);
    // 0.35 falls between the ticks of the loop and gets its long one here.
    g.drawLine ({ onDial (pivot, angleOf (0.35f), r - 6.0f), onDial (pivot, angleOf (0.35f), r) }, 1.4f);

    g.setFont (Riso::sized (theme.medium, 9.0f, 0.0f));
    struct Mark
    {
        float v;
        const char* text;
        juce::Colour colour;
    };
    for (const auto& mark : { Mark { 0.0f, "0", desk::ink2 }, Mark { 0.35f, ".35", desk::ink2 }, Mark { 0.7f, ".7", desk::red },
                              Mark { 1.0f, "1", desk::red } })
    {
        g.setColour (mark.colour);
        g.drawText (mark.text, juce::Rectangle<float> (24.0f, 12.0f).withCentre (onDial (pivot, angleOf (mark.v), r + 9.0f)),
                    juce::Justification::centred, false);
    }

    g.setColour (desk::ink2);
    g.setFont (Riso::sized (theme.semi, 9.5f, 0.12f));
    g.drawText ("HEAT", juce::Rectangle<float> (16.0f, h - 28.0f, 50.0f, 13.0f), juce::Justification::centredLeft, false);
    g.setColour (shown >= 0.7f ? desk::red : desk::ink);
    g.setFont (Riso::sized (theme.medium, 13.0f, 0.0f));
    g.drawText (valueText(), juce::Rectangle<float> (w - 66.0f, h - 30.0f, 50.0f, 16.0f), juce::Justification::centredRight, false);

    // Keeps needle and hub inside the dial's face. The hub is centred on the face's lower edge, so
    // its upper half remains, and it is drawn last to cover the foot of the needle.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (juce::Rectangle<float> (8.0f, 8.0f, w - 16.0f, h - 16.0f), 6.0f);
    g.reduceClipRegion (clip);
    g.setColour (desk::ink);
    g.drawLine ({ pivot, onDial (pivot, angleOf (juce::jlimit (-0.02f, 1.02f, needle)), r - 1.0f) }, 1.5f);
    g.setColour (desk::housing);
    g.fillEllipse (w / 2.0f - 15.0f, h - 23.0f, 30.0f, 30.0f);
}
} // namespace pln::ui
