/*
 * Turns mouse input into parameter gestures and draws the fader at the value that is heard. A
 * press inside the press area opens a gesture, drags write through setNormalisedInGesture, and the
 * release or the destructor closes it; the dragging flag ties these together. Double clicks and
 * the wheel send complete gestures of their own. The drawing functions are static and hold no
 * state, so paint passes them everything they show.
 */
#include "pellonar/editor/Fader.h"

#include "common/ShownParameterValue.h"
namespace pln::ui
{
using namespace pln::theme;

namespace
{
constexpr float kTop = 81.0f;    // cap centre at normalised 1
constexpr float kTravel = 190.0f; // pixels for the whole range
constexpr float kBodyWidth = 56.0f;
// The housing top plus the 22 pixels that draw leaves above its scale must equal kTop: 59 + 22 =
// 81. If they drift apart, the cap is painted away from where presses look for it.
constexpr float kHousingY = 59.0f;
constexpr float kCatch = 13.0f;  // a press this close to the cap drags it without a jump
} // namespace

// The attachment's callback ignores the value it is given and just repaints, because paint asks
// shownValue for the current one.
Fader::Fader (const Riso& riso, juce::RangedAudioParameter& p, const juce::String& text, bool red)
    : theme (riso), parameter (p), attachment (p, [this] (float) { repaint(); }, nullptr), label (text), accent (red)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (label);
    attachment.sendInitialUpdate();
}

Fader::~Fader()
{
    // A fader closed in the middle of a drag still ends the gesture it opened.
    if (dragging)
        attachment.endGesture();
}

float Fader::capY (float n) { return kTop + kTravel * (1.0f - juce::jlimit (0.0f, 1.0f, n)); }

// The inverse of capY within the travel: y 176 is 95 pixels below the top, half of 190, and gives
// 0.5. Positions beyond the ends are clamped.
float Fader::valueAt (float y) { return juce::jlimit (0.0f, 1.0f, 1.0f - (y - kTop) / kTravel); }

float Fader::bodyX() const { return ((float) getWidth() - kBodyWidth) / 2.0f; }

bool Fader::inPressArea (juce::Point<float> p) const
{
    const auto x0 = bodyX();
    // Six pixels of margin on either side of the 56 pixel body, and the height of the housing with
    // its shadow. The readout above does not react.
    return p.x >= x0 - 6.0f && p.x < x0 + 62.0f && p.y >= kHousingY && p.y < 293.0f;
}

// The heard value wins while it is finite. A NaN from the callback means there is nothing separate
// to show, and the parameter's own value is used. The result is in plain units, not normalised.
float Fader::shownValue() const
{
    if (heard)
    {
        const auto h = heard();
        if (std::isfinite (h))
            return h;
    }
    return cskl::shownPlainValue (parameter);
}

// Call it between beginGesture and endGesture only. An unchanged value is not sent again, so a
// still or clamped drag causes no writes.
void Fader::setNormalisedInGesture (float n)
{
    if (n != parameter.getValue())
        attachment.setValueAsPartOfGesture (parameter.convertFrom0to1 (n));
}

void Fader::mouseEnter (const juce::MouseEvent&) { repaint(); }

void Fader::mouseExit (const juce::MouseEvent&) { repaint(); }

// Popup and ctrl presses and those outside the press area leave dragging false, so the drag and
// release that follow are ignored too.
void Fader::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown() || ! inPressArea (e.position))
        return;

    dragging = true;
    attachment.beginGesture();
    const auto n = parameter.convertTo0to1 (shownValue());
    dragStartY = e.position.y;
    // Whether the cap was hit is judged by where it is drawn, which may be the heard value; the
    // drag then starts from the parameter's own value, so taking hold does not write the blend
    // into it. At 0.5 the cap sits at y 176 and presses from 163 to 189 catch it.
    if (std::abs (e.position.y - capY (n)) <= kCatch)
    {
        dragStartValue = cskl::shownValue (parameter);
    }
    else
    {
        dragStartValue = valueAt (e.position.y);
        setNormalisedInGesture (dragStartValue);
    }
    repaint();
}

void Fader::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // The movement is added to the start value: from 0.3, a drag from y 200 up to 181 is 19 of 190
    // pixels and gives 0.4. Both ends go through valueAt, so movement beyond the travel adds
    // nothing.
    setNormalisedInGesture (juce::jlimit (0.0f, 1.0f, dragStartValue + valueAt (e.position.y) - valueAt (dragStartY)));
}

void Fader::mouseUp (const juce::MouseEvent&)
{
    // The release of a press that was ignored must not end a gesture that was never begun.
    if (! dragging)
        return;
    dragging = false;
    attachment.endGesture();
    repaint();
}

void Fader::mouseDoubleClick (const juce::MouseEvent& e)
{
    // getDefaultValue is normalised, while the attachment takes plain values, hence the
    // conversion.
    if (inPressArea (e.position))
        attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

void Fader::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Undoes the system's reversed scrolling, so the same wheel movement moves the fader the same
    // way. A delta of 0.2 moves it by 0.05 of the range.
    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const auto n = juce::jlimit (0.0f, 1.0f, cskl::shownValue (parameter) + 0.25f * delta);
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (n));
}

void Fader::paint (juce::Graphics& g)
{
    // Read once, so that the number and the cap agree within a paint.
    const auto v = shownValue();
    const auto text = valueText ? valueText (v) : juce::String (v, 2);
    drawHead (g, theme, getLocalBounds().toFloat(), label.toUpperCase(), text);
    draw (g, theme, { bodyX(), kHousingY, kBodyWidth, 234.0f }, parameter.convertTo0to1 (v), accent, { "0", "50", "100" }, false,
          isMouseOver() || dragging);
}

void Fader::drawHead (juce::Graphics& g, const Riso& theme, juce::Rectangle<float> area, const juce::String& label,
                      const juce::String& valueText)
{
    g.setColour (desk::ink);
    g.setFont (Riso::sized (theme.semi, 13.0f, 0.17f));
    drawSpaced (g, label, { area.getX(), area.getY(), area.getWidth(), 14.0f });
    g.setFont (Riso::sized (theme.medium, 28.0f, 0.0f));
    g.drawText (valueText, juce::Rectangle<float> (area.getX(), area.getY() + 15.0f, area.getWidth(), 32.0f),
                juce::Justification::centred, false);
}

void Fader::draw (juce::Graphics& g, const Riso& theme, juce::Rectangle<float> area, float n, bool accent,
                  const juce::StringArray& marks, bool largeMarks, bool hot)
{
    const float x0 = area.getX();
    const float y0 = area.getY();
    const float cx = x0 + 28.0f;
    // A negative or undefined position puts the cap at the bottom.
    const float yc = y0 + 22.0f + kTravel * (1.0f - (std::isnan (n) ? 0.0f : juce::jlimit (0.0f, 1.0f, n)));

    g.setColour (desk::ink.withAlpha ((juce::uint8) 0x38));
    g.fillRoundedRectangle (x0, y0 + 2.0f, 56.0f, 232.0f, 9.0f);
    g.setColour (desk::housing);
    g.fillRoundedRectangle (x0, y0, 56.0f, 232.0f, 9.0f);

    juce::ColourGradient well (juce::Colour (0xFF1B1E1D), 0.0f, y0 + 6.0f, juce::Colour (0xFF1B1E1D), 0.0f, y0 + 226.0f, false);
    well.addColour (0.5, juce::Colour (0xFF272B29));
    g.setGradientFill (well);
    g.fillRoundedRectangle (x0 + 6.0f, y0 + 6.0f, 44.0f, 220.0f, 5.0f);

    g.setColour (juce::Colour (0xFF090A0A));
    g.drawLine (cx, y0 + 16.0f, cx, y0 + 216.0f, 5.0f);
    g.fillEllipse (cx - 2.5f, y0 + 16.0f - 2.5f, 5.0f, 5.0f);
    g.fillEllipse (cx - 2.5f, y0 + 216.0f - 2.5f, 5.0f, 5.0f);

    // A tick at each 5 %, with a longer and stronger one at each quarter.
    for (int i = 0; i <= 20; ++i)
    {
        const float y = y0 + 22.0f + kTravel * (1.0f - (float) i / 20.0f);
        if (i % 5 == 0)
        {
            g.setColour (desk::bone.withAlpha ((juce::uint8) 0xE6));
            g.drawLine (x0 + 10.0f, y, x0 + 19.0f, y, 1.3f);
        }
        else
        {
            g.setColour (desk::bone.withAlpha ((juce::uint8) 0x8C));
            g.drawLine (x0 + 12.5f, y, x0 + 19.0f, y, 1.0f);
        }
    }

    g.setColour (desk::bone.withAlpha ((juce::uint8) 0xE6));
    g.setFont (largeMarks ? Riso::sized (theme.semi, 11.0f, 0.0f) : Riso::sized (theme.medium, 9.0f, 0.0f));
    // Marks run from the bottom up: 0, one half, 1. An empty one leaves its place blank, and those
    // after the third are ignored.
    for (int j = 0; j < std::min (3, marks.size()); ++j)
    {
        if (marks[j].isEmpty())
            continue;
        const float ty = y0 + 22.0f + kTravel * (1.0f - (float) j * 0.5f);
        g.drawText (marks[j], juce::Rectangle<float> (x0, ty - 7.0f, 46.0f, 14.0f), juce::Justification::centredRight, false);
    }

    // The shadow goes first, two pixels lower than the cap, which then covers the rest of it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (cx - 22.0f, yc - 8.5f, 44.0f, 22.0f, 4.5f);
    const auto face = accent ? juce::Colour (0xFFC9503D) : juce::Colour (0xFFF1ECDC);
    g.setColour (hot ? face.brighter (0.08f) : face);
    const juce::Rectangle<float> cap { cx - 21.5f, yc - 10.5f, 43.0f, 21.0f };
    g.fillRoundedRectangle (cap, 4.5f);
    g.setColour (accent ? juce::Colour (0xFF9D3B2D) : juce::Colour (0xFFA9A595));
    g.drawRoundedRectangle (cap, 4.5f, 1.0f);
    g.setColour (accent ? juce::Colour (0x2EFFFFFF) : juce::Colour (0x80FFFFFF));
    g.fillRoundedRectangle (cx - 19.0f, yc - 8.5f, 38.0f, 4.0f, 2.0f);
    g.setColour (accent ? juce::Colour (0xFFF4F2EA) : desk::ink);
    g.drawLine (cx - 16.0f, yc, cx + 16.0f, yc, 1.8f);
}
} // namespace pln::ui
