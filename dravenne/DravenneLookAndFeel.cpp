/*
 * Draws the window's buttons, menus and rotary sliders and gives the standard widgets their
 * colours. The constructor sets colour ids once, and JUCE then calls the draw methods on each
 * repaint. drawRotarySlider turns the slider position into an angle and picks the ring or the knob
 * from a property on the slider, so a slider changes its look without a class of its own. Both
 * shapes take their accent from the slider's fill colour and place their points through onCircle,
 * which shares its angle convention with JUCE's arcs.
 */
#include "dravenne/DravenneLookAndFeel.h"

#include "dravenne/Palette.h"

#include <cmath>

namespace dvn
{
namespace
{
// Angle 0 points up and grows clockwise, as in addCentredArc: since y runs downwards, the cosine
// is subtracted. An angle of pi/2 gives (cx + radius, cy).
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool flag (const juce::Slider& slider, const char* name)
{
    // A slider that never had the property set reads as false.
    return (bool) slider.getProperties().getWithDefault (name, false);
}

bool hoveredOrDragged (const juce::Slider& slider)
{
    return slider.isMouseOverOrDragging();
}
} // namespace

juce::Font uiFont (float height, bool bold)
{
    return defaultFaceFont (height, bold);
}

DravenneLookAndFeel::DravenneLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    setColour (juce::Label::textColourId, palette::cream);
    setColour (juce::Label::textWhenEditingColourId, palette::cream);
    setColour (juce::TextEditor::textColourId, palette::cream);
    setColour (juce::TextEditor::backgroundColourId, palette::chip);
    setColour (juce::TextEditor::highlightColourId, palette::rust.withAlpha ((juce::uint8) 0x73));
    setColour (juce::TextEditor::highlightedTextColourId, palette::cream);
    setColour (juce::CaretComponent::caretColourId, palette::cream);
    setColour (juce::TextEditor::outlineColourId, palette::chipEdge);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::headText);
    setColour (juce::PopupMenu::backgroundColourId, palette::menu);
    setColour (juce::PopupMenu::textColourId, palette::cream);
    setColour (juce::PopupMenu::headerTextColourId, palette::headText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::rust);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::cream);
    // Transparent is the mark drawButtonBackground looks for: a button without a colour of its own
    // is drawn as an outlined chip.
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, palette::cream);
    setColour (juce::TextButton::textColourOnId, palette::cream);
    setColour (juce::TooltipWindow::backgroundColourId, palette::header);
    setColour (juce::TooltipWindow::textColourId, palette::cream);
    setColour (juce::TooltipWindow::outlineColourId, palette::chipEdge);
}

juce::Typeface::Ptr DravenneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return fonts->getTypefaceForFont (font);
}

// Scales the distance to white: 100 with 0.15 gives 255 - 155 / 1.15, cut to 120, and with -0.1 it
// gives 82. Darkening can go below zero (0 with -0.1 gives about -28), so the clamp keeps the cast
// to uint8 in range. The amount must stay above -1, where the divisor reaches zero.
juce::Colour DravenneLookAndFeel::brightened (juce::Colour colour, float amount)
{
    const auto channel = [amount] (juce::uint8 c)
    { return (juce::uint8) juce::jmax (0, (int) (255.0f - (255.0f - (float) c) / (1.0f + amount))); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

void DravenneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // The half-pixel inset puts the centre of the 1-pixel outline on pixel centres, which keeps it
    // sharp and inside the button. The lower limit of 0 covers a button too small for the inset.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                    juce::jmax (bounds.getHeight() - 1.0f, 0.0f));
    const bool plain = background.getAlpha() == 0;

    // A chip reacts to hovering only; the pressed state shows just on buttons with their own
    // colour, where it wins over hovering.
    if (plain)
        g.setColour (highlighted ? brightened (palette::chip, 0.15f) : palette::chip);
    else
        g.setColour (brightened (background, down ? -0.1f : (highlighted ? 0.08f : 0.0f)));
    g.fillRoundedRectangle (r, 6.0f);

    if (plain)
    {
        g.setColour (highlighted ? palette::headText : palette::chipEdge);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }
}

juce::Font DravenneLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return uiFont (13.0f, true);
}

void DravenneLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette::menu);
    g.setColour (palette::chipEdge);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font DravenneLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f, false);
}

juce::Component* DravenneLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent named by the caller comes first, then the window that holds the target. With
    // neither, null lets JUCE open the menu as a desktop window of its own.
    if (auto* parent = options.getParentComponent())
        return parent;
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();
    return nullptr;
}

void DravenneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    // sliderPos runs from 0 to 1, so 0.5 lands midway between the two end angles.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    if (flag (slider, "ring"))
        drawRing (g, x, y, width, height, angle, startAngle, endAngle, slider);
    else
        drawKnob (g, x, y, width, height, angle, startAngle, endAngle, slider);
}

void DravenneLookAndFeel::drawRing (juce::Graphics& g, int x, int y, int width, int height, float angle,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> bounds ((float) x + 6.0f, (float) y + 6.0f, (float) juce::jmax (width - 12, 0),
                                         (float) juce::jmax (height - 12, 0));
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    // The margins leave room for the handle. In a 60 by 60 area the bounds are 48 wide and r is
    // 21.5; the hovered dot with its outline reaches 21.5 + 5 + 0.75 = 27.25 from the centre,
    // still within 30.
    const float r = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f - 2.5f;
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    g.setColour (palette::rule);
    strokeArc (g, cx, cy, r, startAngle, endAngle, 2.5f);

    // At the very start the value arc has next to no length, so it is left out and the handle
    // alone shows the position.
    if (angle - startAngle > 0.01f)
    {
        g.setColour (fill);
        strokeArc (g, cx, cy, r, startAngle, angle, 2.5f);
    }

    const auto handle = onCircle (cx, cy, r, angle);
    const float dotRadius = hoveredOrDragged (slider) ? 5.0f : 4.2f;
    const juce::Rectangle<float> dot (handle.x - dotRadius, handle.y - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
    g.setColour (fill);
    g.fillEllipse (dot);
    g.setColour (palette::cream);
    g.drawEllipse (dot, 1.5f);

    // The label hangs from the start of the arc: its box is centred 2 pixels left of that point
    // and begins 3 pixels below it.
    const auto start = onCircle (cx, cy, r, startAngle);
    g.setColour (palette::inkFaint);
    g.setFont (uiFont (8.0f, true).withExtraKerningFactor (0.12f));
    g.drawText ("MIX", juce::Rectangle<float> (start.x - 16.0f, start.y + 3.0f, 28.0f, 10.0f),
                juce::Justification::centred, false);
}

void DravenneLookAndFeel::drawKnob (juce::Graphics& g, int x, int y, int width, int height, float angle,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const float d = (float) juce::jmin (width, height);
    const float cx = (float) x + (float) width / 2.0f, cy = (float) y + (float) height / 2.0f;
    // All radii are shares of the shorter side. For d = 100 the body has radius 32, the track runs
    // at 43 and the ticks span 47 to 50, so the parts stay apart at that size.
    const float b = 0.32f * d;
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    g.setColour (palette::inkSoft);
    // Eleven ticks divide the sweep into ten equal steps, with the two ends and the middle drawn
    // thicker.
    for (int i = 0; i <= 10; ++i)
    {
        const float a = startAngle + ((float) i / 10.0f) * (endAngle - startAngle);
        const auto from = onCircle (cx, cy, 0.47f * d, a), to = onCircle (cx, cy, 0.5f * d, a);
        g.drawLine ({ from, to }, (i == 0 || i == 5 || i == 10) ? 1.6f : 1.0f);
    }

    g.setColour (palette::rule);
    strokeArc (g, cx, cy, 0.43f * d, startAngle, endAngle, 3.0f);

    // A bipolar knob fills from the middle of the sweep. With angles from -2 to 2 and an angle of
    // -1, the arc covers -1 to 0; a plain knob would cover -2 to -1.
    const float origin = flag (slider, "bipolar") ? (startAngle + endAngle) / 2.0f : startAngle;
    if (std::abs (angle - origin) > 0.01f)
    {
        g.setColour (fill);
        // The angle may lie on either side of the origin, so the two are sorted to draw the arc in
        // the same direction.
        strokeArc (g, cx, cy, 0.43f * d, juce::jmin (angle, origin), juce::jmax (angle, origin), 3.0f);
    }

    // The shadow must come before the body, which then covers all but the rim showing 2 pixels
    // lower.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (cx - b, cy - b + 2.0f, 2.0f * b, 2.0f * b);

    // The final true makes the gradient radial; its light centre sits up and left of the middle,
    // as if lit from there.
    juce::ColourGradient body (juce::Colour (0xff4a433c), cx - 0.2f * b, cy - 0.3f * b, juce::Colour (0xff161411),
                               cx + 0.9f * b, cy + 0.9f * b, true);
    body.addColour (0.6, juce::Colour (0xff25211d));
    g.setGradientFill (body);
    g.fillEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b);
    g.setColour (juce::Colour (0xff0e0c0a));
    g.drawEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b, 1.5f);

    g.setColour (palette::cream);
    // The pointer scales with the knob but keeps a minimum width: d = 100 gives 2.8, while
    // anything below about 89 stays at 2.5.
    g.drawLine ({ onCircle (cx, cy, 0.35f * b, angle), onCircle (cx, cy, 0.9f * b, angle) },
                juce::jmax (0.028f * d, 2.5f));

    if (hoveredOrDragged (slider))
    {
        g.setColour (fill.withAlpha ((juce::uint8) 0x59));
        g.drawEllipse (cx - b - 2.0f, cy - b - 2.0f, 2.0f * b + 4.0f, 2.0f * b + 4.0f, 1.5f);
    }
}
} // namespace dvn
