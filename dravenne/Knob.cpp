/*
 * Draws and lays out one stage knob with its optional mix ring, and turns parameter values into
 * the line of text underneath. The constructor styles each slider and then binds it if its
 * parameter exists. From then on a value change in either slider repaints the whole component, and
 * paint() reads both sliders afresh to build the readout. Knob and ring overlap on screen, so
 * resized() also sets the radii that hitTest() uses to decide which of them takes the mouse.
 */
#include "dravenne/Knob.h"

#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/Palette.h"

#include <cmath>

namespace dvn
{
namespace
{
// Nearest integer, halves to even (the default rounding mode).
int nearest (double v)
{
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    // An empty readout part takes no room, and no layout is done for it.
    if (text.isEmpty())
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The range 0, -1 covers the whole line, and true counts whitespace, which the leading space
    // of the word part needs.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

// Distance is taken from the centre of the component, and both radii are inclusive. With the
// default radii the whole rectangle answers.
bool RingSlider::hitTest (int x, int y)
{
    const float dx = (float) x - (float) getWidth() / 2.0f, dy = (float) y - (float) getHeight() / 2.0f;
    const float distance = std::sqrt (dx * dx + dy * dy);
    return distance >= innerRadius && distance <= outerRadius;
}

KnobReadout knobReadout (const juce::String& paramId, float v, bool hasMix, float m)
{
    // Numbers show the rounded n, but the words below are chosen from the unrounded v. A space
    // value of 25.8 therefore reads "26 Room", since 25.8 is still under 26.
    KnobReadout out;
    const int n = nearest (v);
    if (paramId == "tone")
    {
        if (n == 0)
            out.value = "0";
        else if (n < 0)
            out = { palette::minus + juce::String (-n), " Focus", {} };
        else
            out = { "+" + juce::String (n), " Loud", {} };
    }
    else if (paramId == "output")
    {
        // Values that would round to zero lose their sign, so -0.04 reads "0.0 dB" without a
        // minus.
        const float shown = std::abs (v) < 0.05f ? 0.0f : v;
        const juce::String sign = shown > 0.0f ? juce::String ("+") : (shown < 0.0f ? palette::minus : juce::String());
        out.value = sign + juce::String (std::abs (shown), 1) + " dB";
    }
    else if (n > 0)
    {
        out.value = juce::String (n);
        if (paramId == "slap")
            out.word = v <= 50.0f ? " Slap" : " Echo";
        else if (paramId == "space")
            out.word = v < 26.0f ? " Room" : v < 53.0f ? " Chamber" : v < 80.0f ? " Hall" : " Plate";
    }
    else
    {
        out.value = "off";
    }

    // The limit matches the rounding: 99.4 shows as 99 %, while 99.5 would round to 100 and is
    // left out. The mix is added even when the value reads "off".
    if (hasMix && m < 99.5f)
        out.mix = palette::dot + juce::String (nearest (m)) + " %";
    return out;
}

// A margin of a tenth of the diameter is kept for a ring, also when reserveRing asks for the space
// without one, so both kinds of knob line up in a row. A diameter of 64 gives 6 pixels.
Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& captionText,
            juce::Colour accent, int diameter, const juce::String& mixParamId, bool reserveRing)
    : paramId (id),
      caption (captionText),
      size (diameter),
      ringMargin (mixParamId.isNotEmpty() || reserveRing ? nearest (diameter * 0.1) : 0)
{
    // Clicks outside the two sliders pass through to whatever lies behind; the sliders still
    // receive theirs.
    setInterceptsMouseClicks (false, true);

    if (mixParamId.isNotEmpty())
    {
        ring = std::make_unique<RingSlider>();
        setUp (*ring, palette::brass);
        ring->getProperties().set ("ring", true);
        addAndMakeVisible (*ring);
        // Without the parameter the ring still turns, unbound (an attachment would have nothing to hold).
        if (state.getParameter (mixParamId) != nullptr)
        {
            ringAttachment = std::make_unique<cskl::SliderAttachment> (state, mixParamId, *ring);
            bindExtras (state, *ring, mixParamId);
            ring->setTooltip ("Mix: drag the ring (double-click = 100 %)");
        }
    }

    // Added after the ring, so the knob lies on top and wins at the radius where the two areas
    // touch.
    setUp (slider, accent);
    slider.getProperties().set ("bipolar", paramId == "tone" || paramId == "output");
    addAndMakeVisible (slider);
    if (state.getParameter (paramId) != nullptr)
    {
        attachment = std::make_unique<cskl::SliderAttachment> (state, paramId, slider);
        bindExtras (state, slider, paramId);
    }
}

Knob::~Knob()
{
    // Each attachment refers to its slider, so it has to go before that slider does.
    ringAttachment.reset();
    attachment.reset();
    ring.reset();
}

void Knob::setUp (RingSlider& s, juce::Colour fill)
{
    s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // A 270 degree sweep clockwise from lower left to lower right; its middle, 2 pi, points
    // straight up.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    s.setMouseDragSensitivity (220);
    s.setColour (juce::Slider::rotarySliderFillColourId, fill);
    // The readout is painted by this component and not by the slider, so the parent must repaint.
    s.onValueChange = [this] { repaint(); };
}

// The parameter must exist, since the pointer is used unchecked; the constructor tests for it
// before both calls.
void Knob::bindExtras (juce::AudioProcessorValueTreeState& state, RingSlider& s, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    // The stored default is normalised to 0..1, while the slider works in real units.
    const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
    // An Alt-click resets as well as a double-click.
    s.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    const auto name = parameter->getName (40);
    s.setName (name);
    s.setTitle (name);
}

// Ring and knob share one centre. With size 64 and margin 6 the knob starts at y 24 and the ring,
// 88 square, at y 12, so both centre on y 56. The top 18 pixels belong to the caption.
void Knob::resized()
{
    const int w = getWidth();
    slider.setBounds (w / 2 - size / 2, ringMargin + 18, size, size);
    if (ring != nullptr)
    {
        const int f = 2 * ringMargin + size;
        const int h = juce::jmax (f + 12, 0);
        ring->setBounds (w / 2 - h / 2, ringMargin + size / 2 - h / 2 + 18, h, h);
        // The knob's outer and the ring's inner radius must stay equal, or a dead or doubly
        // claimed band appears between them. Without a ring the knob keeps its whole square.
        slider.outerRadius = (float) size * 0.51f;
        ring->innerRadius = (float) size * 0.51f;
        ring->outerRadius = (float) f / 2.0f + 2.0f;
    }
}

void Knob::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour (palette::ink);
    g.setFont (uiFont (12.0f, true).withExtraKerningFactor (0.12f));
    g.drawText (caption, 0, 0, w, juce::jmin (getHeight(), 16), juce::Justification::centred, true);

    const auto readout = knobReadout (paramId, (float) slider.getValue(), ring != nullptr,
                                      ring != nullptr ? (float) ring->getValue() : 100.0f);
    const auto regular = uiFont (13.0f, false), bold = uiFont (13.0f, true);
    const float wV = textWidth (regular, readout.value);
    const float wW = textWidth (regular, readout.word);
    const float wM = textWidth (bold, readout.mix);
    // All three parts are measured first so that the line is centred as a whole, then drawn one
    // after another from x0.
    const float x0 = (float) (w / 2) - (wV + wW + wM) / 2.0f;
    const float y = (float) (2 * ringMargin + 18 + size);

    const auto drawSegment = [&] (const juce::String& text, float x, float width, juce::Colour colour, const juce::Font& font)
    {
        if (text.isEmpty())
            return;
        g.setColour (colour);
        g.setFont (font);
        // Two spare pixels keep the last glyph from being cut off when the measured width is
        // slightly short.
        g.drawText (text, juce::Rectangle<float> (x, y, width + 2.0f, 20.0f), juce::Justification::centredLeft, false);
    };
    drawSegment (readout.value, x0, wV, palette::ink, regular);
    drawSegment (readout.word, x0 + wV, wW, palette::inkSoft, regular);
    drawSegment (readout.mix, x0 + wV + wW, wM, palette::brass, bold);
}
} // namespace dvn
