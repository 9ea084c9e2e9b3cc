/*
 * Draws the standard controls from the shared palette and the fonts of uiFont. The constructor
 * sets the colours that stock drawing code looks up by ID, while the overrides paint toggles, the
 * combo box and the dial themselves. Accents that differ per control are read from the control, so
 * one look serves differently coloured decks. The dial is a static function that depends only on
 * its arguments and can be drawn without a slider.
 */
#include "tapedeck/widgets/DeckLookAndFeel.h"

#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/HeaderColours.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/Surface.h"

#include <cmath>

namespace
{
const juce::Colour knobBody { 0xff15120f };
const juce::Colour knobGrip { 0xff3a332c };
const juce::Colour capLight { 0xff4a4038 };
const juce::Colour capDark { 0xff120f0d };
const juce::Colour selectionTint = palette::accentL.withAlpha ((juce::uint8) 0x4c);

// Angles are in radians, with 0 pointing up and growing clockwise, as JUCE's rotary sliders count
// them. The cosine is subtracted because y grows downwards: an angle of pi / 2 lands at centre.x +
// radius, level with the centre.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

} // namespace

DeckLookAndFeel::DeckLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, palette::ink);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, selectionTint);
    setColour (juce::Label::textColourId, palette::ink);
    setColour (juce::Label::textWhenEditingColourId, palette::ink);
    setColour (juce::TextEditor::textColourId, palette::ink);
    setColour (juce::TextEditor::backgroundColourId, palette::cream);
    setColour (juce::TextEditor::highlightColourId, selectionTint);
    setColour (juce::CaretComponent::caretColourId, palette::ink);
    setColour (juce::ComboBox::textColourId, palette::cream);
    setColour (juce::ComboBox::arrowColourId, palette::cream);
    setColour (juce::PopupMenu::backgroundColourId, palette::header);
    setColour (juce::PopupMenu::textColourId, palette::cream);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::accentL);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::cream);
}

void DeckLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // One pixel is left free on each side so the outline is not cut off at the component's edge;
    // the lower limit of 0 keeps a tiny button from giving a negative size.
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax ((float) button.getWidth() - 2.0f, 0.0f),
                                    juce::jmax ((float) button.getHeight() - 2.0f, 0.0f));
    // The lamp colour comes from the button itself, which is how DeckPanel gives each deck its
    // own.
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    const bool on = button.getToggleState();

    g.setColour (on ? palette::header : palette::panelDark);
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (palette::ink.withAlpha ((juce::uint8) (highlighted ? 0xcc : 0x80)));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    // The 1 is the top of r and the 4 half the lamp's height, which centres the lamp: in a button
    // 32 high, r is 30 high, the lamp starts at y = 12 and its middle is at 16.
    const juce::Rectangle<float> lamp (11.0f, r.getHeight() * 0.5f + 1.0f - 4.0f, 8.0f, 8.0f);
    if (on)
    {
        // The glow is painted first, 3 pixels larger on each side and about a third opaque, so the
        // solid lamp sits on top of it.
        g.setColour (tick.brighter (0.4f).withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (lamp.expanded (3.0f));
        g.setColour (tick.brighter (0.5f));
        g.fillEllipse (lamp);
    }
    else
    {
        g.setColour (palette::inkSoft.withAlpha ((juce::uint8) 0x80));
        g.fillEllipse (lamp);
    }

    g.setColour (on ? palette::cream : palette::ink);
    g.setFont (uiFont (13.0f, true));
    // The text starts 6 pixels after the lamp, which ends at 19, and stops at the right edge of r:
    // a button 100 wide gives a text width of 98 + 1 - 25 = 74. Longer text ends in an ellipsis.
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (25.0f, 1.0f, juce::jmax (r.getWidth() + 1.0f - 25.0f, 0.0f), r.getHeight()),
                juce::Justification::centredLeft, true);
}

juce::Font DeckLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f, false);
}

juce::Component* DeckLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent;

    // With neither a parent nor a target there is nothing to attach to; a null result lets JUCE
    // open the menu as its own desktop window.
    auto* target = options.getTargetComponent();
    if (target == nullptr)
        return nullptr;

    // The nearest Surface above the target wins. The search begins at the target's parent, so the
    // target itself is not considered.
    for (auto* ancestor = target->getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
        if (auto* surface = dynamic_cast<Surface*> (ancestor))
            return surface;

    // A target outside a Surface still gets a parent, its outermost component.
    return target->getTopLevelComponent();
}

void DeckLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    // The half-pixel inset keeps the whole one-pixel outline inside the box.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) width - 1.0f, 0.0f),
                                    juce::jmax ((float) height - 1.0f, 0.0f));

    g.setColour (headerColours::body);
    g.fillRoundedRectangle (r, 5.0f);
    // The accent outline marks keyboard focus; false means that focus on a child of the box does
    // not count.
    g.setColour (box.hasKeyboardFocus (false) ? palette::accentL : headerColours::outline);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const auto w = (float) width;
    const auto midY = (float) height / 2.0f;
    juce::Path arrow;
    // A triangle pointing down, 10 wide and 6 high, with its tip 18 pixels from the right edge. It
    // is placed from the box's width and height, not from the button area passed in.
    arrow.addTriangle (w - 23.0f, midY - 2.5f, w - 13.0f, midY - 2.5f, w - 18.0f, midY + 3.5f);
    g.setColour (palette::cream);
    g.fillPath (arrow);
}

juce::Font DeckLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (14.0f, false);
}

void DeckLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                            float start, float end, juce::Slider& slider)
{
    drawDial (g, { x, y, width, height }, pos, start, end, slider.findColour (juce::Slider::rotarySliderFillColourId),
              slider.isMouseOverOrDragging());
}

// Paints from back to front: tick marks, value arc, shadow, body, grip lines, cap, pointer and
// ring. The sizes hang on one radius, so the dial scales as a whole: a 60 by 60 area gives a
// radius of 28, an arc at 25.2, a body of 19.6 and a cap of about 15.7.
void DeckLookAndFeel::drawDial (juce::Graphics& g, juce::Rectangle<int> area, float pos, float start, float end,
                                    juce::Colour arc, bool ringed)
{
    const float radius = (float) juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - 2.0f;
    const auto c = area.toFloat().getCentre();
    // pos runs from 0 to 1 and maps linearly to an angle between start and end; the arc, grip
    // lines and pointer all use this angle.
    const float value = start + pos * (end - start);

    g.setColour (palette::inkSoft);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks split the sweep into ten equal steps. Marks 0, 5 and 10, at the ends and
        // the middle, are longer and thicker.
        const float angle = start + ((float) i / 10.0f) * (end - start);
        const bool major = i % 5 == 0;
        g.drawLine (juce::Line<float> (polar (c, (major ? 0.8f : 0.86f) * radius, angle), polar (c, 0.97f * radius, angle)),
                    major ? 1.4f : 1.0f);
    }

    const float arcRadius = 0.9f * radius;
    juce::Path valueArc;
    valueArc.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, start, value, true);
    g.setColour (arc);
    g.strokePath (valueArc, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float body = 0.7f * radius;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
    fillCircle (g, c + juce::Point<float> (1.5f, 3.0f), body);
    g.setColour (knobBody);
    fillCircle (g, c, body);

    // The grip lines turn with the value.
    g.setColour (knobGrip);
    for (int j = 0; j < 24; ++j)
    {
        // The 24 lines stand 15 degrees apart, counted from the value's angle.
        const float angle = value + (float) j * juce::MathConstants<float>::twoPi / 24.0f;
        g.drawLine (juce::Line<float> (polar (c, 0.86f * body, angle), polar (c, 0.99f * body, angle)), 1.0f);
    }

    const float cap = 0.8f * body;
    // The final true makes the gradient radial, lightest at the upper left and darkening towards
    // the lower right.
    g.setGradientFill (juce::ColourGradient (capLight, c.x - 0.5f * cap, c.y - 0.7f * cap, capDark, c.x + 0.6f * cap,
                                             c.y + 0.8f * cap, true));
    fillCircle (g, c, cap);

    g.setColour (palette::cream);
    g.drawLine (juce::Line<float> (polar (c, 0.25f * cap, value), polar (c, 0.92f * cap, value)), 2.4f);

    if (ringed)
    {
        // The ring's line is centred 1.5 pixels outside the body and is 1.5 wide, so a gap of 0.75
        // stays between them.
        g.setColour (arc.withAlpha ((juce::uint8) 0x59));
        const float ring = body + 1.5f;
        g.drawEllipse (c.x - ring, c.y - ring, 2.0f * ring, 2.0f * ring, 1.5f);
    }
}

juce::Label* DeckLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label and the slider takes ownership of it. The font and colours
    // are set afterwards so that they replace those the base class chose.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (uiFont (12.0f, false));
    label->setColour (juce::Label::textColourId, palette::ink);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}
